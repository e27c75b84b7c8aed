// The simulated board in the browser: the lessons' sketches compiled for real, run in the page's
// worker paced to real time, and shown in the circuit picture: lesson 1's LED blinks, lesson 2's
// button held with the mouse lights its LED, lesson 4's readings follow the light sensor's slider
// into the Serial and Plot views; Stop ends it.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { type Lesson, loadCore } from '../src/core';
import { eventually, useBrowser } from './browser';
import { compileLessons, ledBrightness, simulateLesson } from './simulated-board';

useBrowser();

let lessons: readonly Lesson[];
beforeAll(async () => {
  lessons = (await loadCore()).lessonsForBoard('mega');
  await compileLessons(lessons.map((lesson) => lesson.code.en));
}, 600_000);

/** Records each change of the LED's brightness in the page, with the page's clock. */
async function recordBlinks(page: Page): Promise<() => Promise<[number, number][]>> {
  await page.evaluate(() => {
    const changes: [number, number][] = [];
    (window as unknown as { blinks: typeof changes }).blinks = changes;
    const note = () => {
      const led = document.querySelector('.sim-led');
      const level = Number(led?.getAttribute('data-brightness') ?? -1);
      if (changes.at(-1)?.[1] !== level) changes.push([performance.now(), level]);
    };
    new MutationObserver(note).observe(document.querySelector('.circuit-svg')!, { subtree: true, attributes: true, childList: true });
    note();
  });
  return () => page.evaluate(() => (window as unknown as { blinks: [number, number][] }).blinks);
}

describe('the simulated board', () => {
  it('blinks lesson 1’s LED in the picture, a second on and a second off', async () => {
    const page = await simulateLesson(0, 'en', lessons[0].code.en);
    expect(await page.locator('.tab-btn.active').innerText()).toContain('Circuit');
    const blinks = await recordBlinks(page);
    const lit = (changes: [number, number][]) => changes.filter(([, level]) => level === 1);
    const dark = (changes: [number, number][]) => changes.filter(([, level]) => level === 0);
    await eventually(async () => {
      const changes = await blinks();
      return lit(changes).length >= 2 && dark(changes).length >= 1;
    }).toBe(true);
    // Paced to real time: no state lasts much less than its second (each shows within a frame or two).
    const steady = (await blinks()).filter(([, level]) => level === 0 || level === 1);
    const spans = steady.slice(1).map(([at], i) => at - steady[i][0]);
    expect(spans.slice(1).every((ms) => ms > 800)).toBe(true);
  });

  it('lights lesson 2’s LED while its button is held down with the mouse', async () => {
    const page = await simulateLesson(1, 'en', lessons[1].code.en);
    const button = page.locator('.sim-button');
    await eventually(() => ledBrightness(page)).toBe(0);
    const box = (await button.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await eventually(() => ledBrightness(page)).toBe(1);
    expect(await button.getAttribute('aria-pressed')).toBe('true');
    await page.mouse.up();
    await eventually(() => ledBrightness(page)).toBe(0);
  });

  it('sends lesson 4’s readings as the light sensor’s slider moves, into the Serial and Plot views', async () => {
    const page = await simulateLesson(3, 'en', lessons[3].code.en);
    const lastLine = () =>
      page.evaluate(() => document.querySelector('.serial-lines')?.textContent.trim().split('\n').at(-1) ?? '');
    await eventually(lastLine).toBe('512');
    expect(await page.locator('.serial-lines').innerText()).toMatch(/^🔌 Listening to the board on the simulator \(9600 baud\)\n/);
    const slider = page.locator('.sim-slider input');
    await slider.fill('0');
    await eventually(lastLine).toBe('0');
    // Darker: the LED on the PWM pin brighter.
    await eventually(() => ledBrightness(page)).toBeGreaterThan(0.95);
    await slider.fill('100');
    await eventually(lastLine).toBe('1023');
    await eventually(() => ledBrightness(page)).toBeLessThan(0.05);

    await page.locator('.output-tab', { hasText: 'Plot' }).click();
    await page.locator('.plot-chart canvas').waitFor();

    await page.locator('.sim-stop').click();
    await page.locator('.sim-bar').waitFor({ state: 'detached' });
    expect(await page.locator('.sim-layer').count()).toBe(0);
    await page.locator('.tab-btn').nth(1).click();
    await page.locator('.output-tab', { hasText: 'Serial' }).click();
    await eventually(lastLine).toBe('⏹ The simulated board stopped.');
  });
});
