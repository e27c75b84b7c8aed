import { readFile } from 'node:fs/promises';
import { describe, expect, it } from 'vitest';
import { bubbleTexts, openWorkspace, storedItem, useBrowser } from './browser';
import { savedCourse, withCourses } from './fixtures';

useBrowser();

async function openCodeTab(page: Awaited<ReturnType<typeof openWorkspace>>) {
  await page.locator('.tab-btn', { hasText: 'Code' }).click();
  await page.locator('.cm-content').waitFor();
}

describe('the code panel', () => {
  it('writes an open course once, 700 ms after the last keystroke', async () => {
    const page = await openWorkspace(withCourses(savedCourse()));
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
    await page.keyboard.type('// hi', { delay: 50 });
    expect(await writes()).toBe(0);
    await expect.poll(writes, { timeout: 5000 }).toBe(1);
    await page.waitForTimeout(1000);
    expect(await writes()).toBe(1);
    const [stored] = JSON.parse((await storedItem(page, 'courses'))!) as { code: string }[];
    expect(stored.code).toBe(`${savedCourse().code}// hi`);
  });

  it('undoes a replacement of the code, and keeps the text across a tab switch', async () => {
    const page = await openWorkspace();
    await openCodeTab(page);
    const editor = page.locator('.cm-content');
    await editor.click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('int mine;');
    await page.locator('.lang-switch button', { hasText: '中' }).click();
    expect(await editor.innerText()).toContain('void loop()');
    await editor.click();
    await page.keyboard.press('Control+z');
    expect(await editor.innerText()).toBe('int mine;');

    await page.locator('.tab-btn', { hasText: '电路图' }).click();
    await page.locator('.tab-btn', { hasText: '代码' }).click();
    await editor.waitFor();
    expect(await editor.innerText()).toBe('int mine;');
  });

  it('copies the sketch and shows "✓ Copied" for a moment', async () => {
    const page = await openWorkspace();
    await openCodeTab(page);
    const copy = page.locator('.panel-head-tools .load-btn').first();
    expect(await copy.innerText()).toBe('📋 Copy');
    await copy.click();
    expect(await copy.innerText()).toBe('✓ Copied');
    const code = await page.evaluate(() => navigator.clipboard.readText());
    expect(code).toContain('void loop()');
    await expect.poll(() => copy.innerText(), { timeout: 5000 }).toBe('📋 Copy');
    expect(await bubbleTexts(page)).toHaveLength(2);
  });

  it('saves the sketch as a download named after the lesson, also when empty', async () => {
    const page = await openWorkspace();
    await openCodeTab(page);
    await page.locator('.panel-head-tools .load-btn', { hasText: 'Copy' }).click();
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
