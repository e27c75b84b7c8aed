// Pictures of the main screens and dialogs in both languages, for looking at (not a test):
// npm run screenshots -- writes them to test-results/screens/.
import { mkdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { it } from 'vitest';
import { loadCore } from '../src/core';
import { eventually, openWorkspace, useBrowser } from './browser';
import { bareLedCourse, mismatchedPinCourse, savedCourse, withCourses } from './fixtures';
import { compileLessons, ledBrightness, simulateLesson } from './simulated-board';

useBrowser();

const folder = join(import.meta.dirname, '../test-results/screens');
const profile = JSON.stringify({ name: 'Mia', age: 10, createdAt: '2025-03-01T09:30:00.000Z' });

async function shoot(page: Page, name: string) {
  await mkdir(folder, { recursive: true });
  await page.screenshot({ path: join(folder, `${name}.png`) });
}

// Every status bar at once, a tutor reply in Markdown and a console, as the other flows will show them.
async function showBusyStates(page: Page) {
  await page.evaluate(() => {
    const model = (globalThis as unknown as { voltwiseWorkspace: import('../src/workspace/model').WorkspaceModel })
      .voltwiseWorkspace;
    model.appendBubble({ role: 'user', text: '💡 Explain' });
    model.appendBubble({
      role: 'ai',
      md: true,
      text:
        'This sketch makes the **LED** blink. `delay(1000)` waits one second — see [the docs](https://example.org).\n\n' +
        '```cpp\nvoid loop() {\n  digitalWrite(LED_BUILTIN, HIGH);\n  delay(500);\n}\n```\n\n' +
        '| Pin | Job |\n|---|---|\n| 13 | LED |\n\n- [x] wired\n- [ ] flashed ~~maybe~~\n\n<b>raw html</b>',
    });
    model.set({
      pendingConfirm: { kind: 'run' },
      runInProgress: true,
      elapsedSeconds: 27,
      updateOffer: { version: '0.4.0', apply: async () => {} },
      thinkingShown: true,
      consoleText: '⏳…\nSketch uses 1542 bytes (0%) of program storage space.',
    });
  });
}

// A failed run as the console shows it, with the offline explanation above it.
async function showFailedRun(page: Page, failure: string, code: string) {
  await page.evaluate(
    async ([text, sketch]) => {
      const model = (globalThis as unknown as { voltwiseWorkspace: import('../src/workspace/model').WorkspaceModel })
        .voltwiseWorkspace;
      const help = (await model.help).explainRunOutput(text, sketch, model.state.lang);
      model.set({ code: sketch, tab: 'code', consoleText: `❌ ${text}`, consoleHelp: help?.text ?? '' });
    },
    [failure, code] as const,
  );
}

const runOutput = (name: string) => readFile(join(import.meta.dirname, '../../core/testdata/run-output', name), 'utf8');

for (const lang of ['en', 'zh'] as const) {
  it(`hints in ${lang}`, async () => {
    const code = lang === 'en' ? 'Code' : '代码';
    const pins = await openWorkspace({ lang, ...withCourses(mismatchedPinCourse) });
    await pins.locator('.tab-btn', { hasText: code }).click();
    await pins.locator('.pin-hints').waitFor();
    await pins.locator('.cm-line', { hasText: 'digitalWrite' }).waitFor();
    await shoot(pins, `${lang}-10-pin-hint`);

    const run = await openWorkspace({ lang, ...withCourses(savedCourse({ boardId: 'mega' })) });
    await showFailedRun(run, await runOutput('missing-semicolon.txt'), await runOutput('missing-semicolon.ino'));
    await run.locator('.console-help').waitFor();
    await run.locator('.cm-line', { hasText: 'digitalWrite' }).first().waitFor();
    await shoot(run, `${lang}-11-missing-semicolon`);

    const led = await openWorkspace({ lang, ...withCourses(bareLedCourse) });
    await led.locator('.safety-hints').waitFor();
    await shoot(led, `${lang}-12-led-without-resistor`);
  });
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
    await page.locator('.modal input[type=password]').fill('sk-ant-screenshot');
    await page.locator('.modal .btn-run').click();
    await page.locator('.modal').waitFor({ state: 'detached' });
    await page.locator('.icon-btn').click();
    await page.locator('.modal .key-saved').waitFor();
    await shoot(page, `${lang}-4-settings-key-saved`);
    await page.keyboard.press('Escape');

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

    await showBusyStates(page);
    await page.keyboard.press('Escape');
    await page.locator('.msg.md').waitFor();
    await shoot(page, `${lang}-8-busy-code`);
    await page.locator('.tab-btn').first().click();
    await shoot(page, `${lang}-9-busy-circuit`);
  });
}

for (const lang of ['en', 'zh'] as const) {
  it(`the simulated board in ${lang}`, { timeout: 600_000 }, async () => {
    const lessons = (await loadCore()).lessonsForBoard('mega');
    await compileLessons(lessons.map((lesson) => lesson.code.en));

    const blink = await simulateLesson(0, lang, lessons[0].code.en);
    await eventually(() => ledBrightness(blink)).toBe(1);
    await shoot(blink, `${lang}-13-simulated-blink-on`);
    await eventually(() => ledBrightness(blink)).toBe(0);
    await shoot(blink, `${lang}-14-simulated-blink-off`);
    await blink.locator('.view-toggle button').nth(1).click();
    await eventually(() => ledBrightness(blink)).toBe(1);
    await shoot(blink, `${lang}-15-simulated-blink-breadboard`);

    const button = await simulateLesson(1, lang, lessons[1].code.en);
    const box = (await button.locator('.sim-button').boundingBox())!;
    await button.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await button.mouse.down();
    await eventually(() => ledBrightness(button)).toBe(1);
    await shoot(button, `${lang}-16-simulated-button-held`);
    await button.mouse.up();

    const night = await simulateLesson(3, lang, lessons[3].code.en);
    const slider = night.locator('.sim-slider input');
    for (const value of ['80', '20', '60', '5', '95', '40']) {
      await slider.fill(value);
      await night.waitForTimeout(300);
    }
    await shoot(night, `${lang}-17-simulated-nightlight-serial`);
    await night.locator('.output-tab').nth(2).click();
    await night.locator('.plot-chart canvas').waitFor();
    await slider.fill('10');
    await night.waitForTimeout(600);
    await shoot(night, `${lang}-18-simulated-nightlight-plot`);
    await night.locator('.tab-btn').nth(1).click();
    await shoot(night, `${lang}-19-simulated-nightlight-code`);
  });
}
