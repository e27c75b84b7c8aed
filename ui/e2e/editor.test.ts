import { readFile } from 'node:fs/promises';
import type { BrowserContext, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { bubbleTexts, eventually, openWorkspace, storedItem, useBrowser } from './browser';
import { savedCourse, withCourses } from './fixtures';

useBrowser();

async function openCodeTab(page: Page) {
  await page.locator('.tab-btn', { hasText: 'Code' }).click();
  await page.locator('.cm-content').waitFor();
}

/**
 * Stops the page's clock (timers, frames, Date) at a moment after start-up: from then on its
 * timers fire only when the test moves the clock on with `page.clock.runFor`.
 */
async function stopClock(page: Page) {
  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
}

const withClock = (context: BrowserContext) => context.clock.install();

describe('the code panel', () => {
  it('writes an open course once, 700 ms after the last keystroke', async () => {
    const page = await openWorkspace(withCourses(savedCourse()), withClock);
    await openCodeTab(page);
    await page.evaluate(() => {
      const counted = window as unknown as { courseWrites: number };
      counted.courseWrites = 0;
      // Called below with the storage it was called on.
      // eslint-disable-next-line @typescript-eslint/unbound-method
      const setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key: string, value: string) {
        if (key === 'courses') counted.courseWrites++;
        setItem.call(this, key, value);
      };
    });
    const writes = () => page.evaluate(() => (window as unknown as { courseWrites: number }).courseWrites);
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await stopClock(page);

    // Keystrokes 300 ms apart: 1.5 s in all, but never the 700 ms pause.
    for (const key of '// hi') {
      await page.keyboard.type(key);
      await page.clock.runFor(300);
    }
    expect(await writes()).toBe(0);
    await page.clock.runFor(300);
    expect(await writes()).toBe(0);
    await page.clock.runFor(500);
    expect(await writes()).toBe(1);
    await page.clock.runFor(5000);
    expect(await writes()).toBe(1);
    const [stored] = JSON.parse((await storedItem(page, 'courses'))!) as { code: string }[];
    expect(stored.code).toBe(`${savedCourse().code}// hi`);
  });

  it.each([
    ['hidden', () => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      document.dispatchEvent(new Event('visibilitychange'));
    }],
    ['closed or reloaded', () => dispatchEvent(new PageTransitionEvent('pagehide'))],
  ])('writes an edit still waiting for its pause at once when the page is %s', async (_, leave) => {
    const page = await openWorkspace(withCourses(savedCourse()), withClock);
    await openCodeTab(page);
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+End');
    await stopClock(page);
    await page.keyboard.type('// last edit');
    const storedCode = async () => (JSON.parse((await storedItem(page, 'courses'))!) as { code: string }[])[0].code;
    expect(await storedCode()).toBe(savedCourse().code);
    await page.evaluate(leave);
    expect(await storedCode()).toBe(`${savedCourse().code}// last edit`);
  });

  it('undoes a replacement of the code, and keeps the text across a tab switch', async () => {
    const page = await openWorkspace();
    await openCodeTab(page);
    const editor = page.locator('.cm-content');
    await editor.click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('int mine;');
    await page.locator('.lang-switch button', { hasText: '中' }).click();
    await eventually(() => editor.innerText()).toContain('void loop()');
    await editor.click();
    await page.keyboard.press('Control+z');
    await eventually(() => editor.innerText()).toBe('int mine;');

    await page.locator('.tab-btn', { hasText: '电路图' }).click();
    await eventually(() => editor.count()).toBe(0);
    await page.locator('.tab-btn', { hasText: '代码' }).click();
    // The editor made anew for the code tab.
    await eventually(() => editor.innerText()).toBe('int mine;');
  });

  it('copies the sketch and shows "✓ Copied" for a moment', async () => {
    const page = await openWorkspace({}, withClock);
    await openCodeTab(page);
    await stopClock(page);
    const copy = page.locator('.panel-head-tools .load-btn').first();
    expect(await copy.innerText()).toBe('📋 Copy');
    await copy.click();
    // Shown once the clipboard has the text, and held while the clock stands still.
    await eventually(() => copy.innerText()).toBe('✓ Copied');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toContain('void loop()');
    await page.clock.runFor(1000);
    expect(await copy.innerText()).toBe('✓ Copied');
    await page.clock.runFor(1000);
    await eventually(() => copy.innerText()).toBe('📋 Copy');
    expect(await bubbleTexts(page)).toHaveLength(2);
  });

  it('saves the sketch as a download named after the lesson, also when empty', async () => {
    const page = await openWorkspace();
    await openCodeTab(page);
    await page.locator('.panel-head-tools .load-btn', { hasText: 'Copy' }).click();
    await page.locator('.panel-head-tools .load-btn', { hasText: 'Copied' }).waitFor();
    const code = await page.evaluate(() => navigator.clipboard.readText());
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('.panel-head-tools .load-btn', { hasText: 'Save' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe('Make the light blink.ino');
    const saved = await readFile((await download.path()), 'utf8');
    expect(saved).toBe(code);
    expect(saved).toMatch(/^\/\/ Lesson 1: Make the light blink\n/);

    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+a');
    await page.keyboard.press('Delete');
    const [empty] = await Promise.all([
      page.waitForEvent('download'),
      page.locator('.panel-head-tools .load-btn', { hasText: 'Save' }).click(),
    ]);
    expect(await readFile((await empty.path()), 'utf8')).toBe('');
  });
});
