// Local storage that refuses writes (here: filled up to its quota).
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { bubbleTexts, eventually, lastBubble, openWorkspace, storedItem, useBrowser } from './browser';
import { savedCourse, withCourses } from './fixtures';

useBrowser();

async function typeAtEnd(page: Page, text: string) {
  await page.locator('.tab-btn', { hasText: 'Code' }).click();
  await page.locator('.cm-content').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

describe('a full local storage', () => {
  it('is told once in the chat; the edits stay on screen and what was stored stays intact', async () => {
    const page = await openWorkspace(withCourses(savedCourse()));
    const coursesBefore = await storedItem(page, 'courses');
    // Fill the storage up to its quota, and count the writes it refuses from then on.
    await page.evaluate(() => {
      let filler = 0;
      for (let size = 1 << 20; size >= 1; size >>= 1) {
        try {
          for (;;) localStorage.setItem(`filler.${filler++}`, 'x'.repeat(size));
        } catch {
          // Full at this size; try a smaller one.
        }
      }
      const counted = window as unknown as { refusedWrites: number };
      counted.refusedWrites = 0;
      // Called below with the storage it was called on.
      // eslint-disable-next-line @typescript-eslint/unbound-method
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key: string, value: string) {
        try {
          setItem.call(this, key, value);
        } catch (error) {
          counted.refusedWrites++;
          throw error;
        }
      };
    });
    const refusedWrites = () => page.evaluate(() => (window as unknown as { refusedWrites: number }).refusedWrites);
    const notice =
      "⚠️ I can't save on this computer right now — its storage is full or switched off. " +
      'You can keep going, but what you change now may be gone next time. Ask a grown-up to help!';

    // Longer than the few bytes a full storage may still take.
    await typeAtEnd(page, '// this line does not fit any more');
    await eventually(() => lastBubble(page)).toBe(notice);
    const refusedSoFar = await refusedWrites();
    await typeAtEnd(page, ' // nor this one');
    await eventually(refusedWrites).toBeGreaterThan(refusedSoFar);
    expect((await bubbleTexts(page)).filter((text) => text === notice)).toHaveLength(1);
    expect(await page.locator('.cm-content').innerText()).toContain(
      '// this line does not fit any more // nor this one',
    );
    expect(await storedItem(page, 'courses')).toBe(coursesBefore);
  });
});
