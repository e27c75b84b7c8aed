// Pictures of the main screens and dialogs in both languages, for looking at (not a test):
// npm run screenshots -- writes them to test-results/screens/.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { openWorkspace, useBrowser } from './browser';
import { savedCourse } from './fixtures';

useBrowser();

const folder = join(import.meta.dirname, '../test-results/screens');
const profile = JSON.stringify({ name: 'Mia', age: 10, createdAt: '2025-03-01T09:30:00.000Z' });

async function shoot(page: Page, name: string) {
  await mkdir(folder, { recursive: true });
  await page.screenshot({ path: join(folder, `${name}.png`) });
}

for (const lang of ['en', 'zh'] as const) {
  it(`screens in ${lang}`, async () => {
    const code = lang === 'en' ? 'Code' : '代码';
    const page = await openWorkspace({ lang });
    await shoot(page, `${lang}-1-first-start`);
    await page.locator('.view-toggle button').nth(1).click();
    await shoot(page, `${lang}-2-breadboard-lesson`);
    await page.locator('.tab-btn', { hasText: code }).click();
    await page.locator('.cm-content').waitFor();
    await shoot(page, `${lang}-3-code`);
    await page.locator('.icon-btn').click();
    await shoot(page, `${lang}-4-settings`);

    const known = await openWorkspace({
      lang,
      'child.profile': profile,
      courses: JSON.stringify([savedCourse(), savedCourse({ id: 'b', name: 'A very long course name that goes on and on' })]),
      'course.open': savedCourse().id,
    });
    await shoot(known, `${lang}-5-restored-course`);
    await known.locator('.view-toggle button').nth(1).click();
    await shoot(known, `${lang}-6-breadboard-course`);
    await known.locator('.load-btn').click();
    await shoot(known, `${lang}-7-load`);
  });
}
