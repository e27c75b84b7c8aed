// The browser tests' and screenshots' way to a lesson running on the simulated board: the lesson's
// sketch compiled for real (the real-compiler stand-in), a stand-in desktop host answering the
// compile with it, and ▶ Run with "no board" chosen in the port menu.
import type { Page } from 'playwright-core';
import { SIMULATED_BOARD } from '../src/run/run-flow';
import { compileForMega } from '../test-support/mega-compiler';
import { openWorkspace, standInHost } from './browser';

const images = new Map<string, string>();

/** The lessons' sketches (English), compiled once for all tests. */
export async function compileLessons(codes: readonly string[]): Promise<void> {
  for (const code of codes) if (!images.has(code)) images.set(code, await compileForMega(code));
}

/** Lesson `index` (from 0) open in `lang`, its sketch running on the simulated board. */
export async function simulateLesson(index: number, lang: 'en' | 'zh', code: string): Promise<Page> {
  const compiled = { log: '▶ Compiling…\n✅ Compiled\n', image: images.get(code)! };
  const page = await openWorkspace({ lang }, (context) => standInHost(context, { ok: false, value: 'no uploads here' }, compiled));
  if (index > 0) {
    await page.locator('.circuit .load-btn').click();
    await page.locator('.load-modal .load-item').nth(index).click();
  }
  await page.locator('.tab-btn').nth(1).click();
  await page.locator('.port-sel').selectOption(SIMULATED_BOARD);
  await page.locator('.btn-run').click();
  await page.locator('.sim-bar').waitFor({ timeout: 60_000 });
  return page;
}

/** The brightness the picture shows for the LED drawn n-th (0 to 1, to two places). */
export async function ledBrightness(page: Page, n = 0): Promise<number> {
  return Number(await page.locator('.sim-led').nth(n).getAttribute('data-brightness'));
}
