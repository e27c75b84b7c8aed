import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { bubbleTexts, eventually, lastBubble, openWorkspace, standInHost, useBrowser } from './browser';
import { bareLedCourse as bareLed, mismatchedPinCourse as mismatched, savedCircuit, savedCourse, withCourses } from './fixtures';

useBrowser();

const runOutput = (name: string) =>
  readFileSync(join(import.meta.dirname, '../../core/testdata/run-output', name), 'utf8');

const switchTo = (page: Page, lang: '中' | 'EN') => page.locator('.lang-switch button', { hasText: lang }).click();

async function openCodeTab(page: Page, label = 'Code') {
  await page.locator('.tab-btn', { hasText: label }).click();
  await page.locator('.cm-content').waitFor();
}

/** Records the system prompt of each tutor turn; the turn itself gets no answer. */
async function recordPrompts(context: BrowserContext): Promise<string[]> {
  const prompts: string[] = [];
  await context.route('http://127.0.0.1:8787/api/chat', async (route) => {
    prompts.push((route.request().postDataJSON() as { system: string }).system);
    await route.abort('connectionrefused');
  });
  return prompts;
}

describe('the pin hint beside ▶ Run', () => {
  it('tells in both languages that the code lights a pin nothing is wired to', async () => {
    const page = await openWorkspace(withCourses(mismatched));
    await openCodeTab(page);
    const english = '💡 Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8.';
    await eventually(() => page.locator('.pin-hints li').allInnerTexts()).toEqual([english]);
    expect(await page.locator('.pin-hints').getAttribute('aria-label')).toBe('Code and wiring');

    await switchTo(page, '中');
    await eventually(() => page.locator('.pin-hints li').allInnerTexts()).toEqual([
      '💡 你的代码点亮的是 9 号引脚,可是 9 号引脚上什么都没接 —— LED 接在 8 号引脚上。',
    ]);
    await switchTo(page, 'EN');
    await openCodeTab(page);
    await eventually(() => page.locator('.pin-hints li').allInnerTexts()).toEqual([english]);
  });

  it('goes once into the chat on ▶ Run, and the run goes ahead', async () => {
    const page = await openWorkspace(withCourses(mismatched));
    await openCodeTab(page);
    await page.locator('.btn-run').click();
    await eventually(() => lastBubble(page)).toBe(
      "(You can't flash in the web preview; in the desktop app, ▶ Run really uploads to the board.)",
    );
    await page.locator('.btn-run').click();
    await eventually(() => page.locator('.console').innerText()).toContain('Web preview');
    const hint =
      "👀 Heads-up — your code and your wiring don't match yet (I'll still run it):\n" +
      'Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8.';
    await eventually(() => bubbleTexts(page).then((texts) => texts.filter((t) => t.startsWith('👀')))).toEqual([hint]);
  });

  it('goes away when the code is fixed', async () => {
    const page = await openWorkspace(withCourses(mismatched));
    await openCodeTab(page);
    await page.locator('.pin-hints').waitFor();
    await page.locator('.cm-content').click();
    await page.keyboard.press('Control+a');
    await page.keyboard.type('void setup() { pinMode(8, OUTPUT); }\nvoid loop() { digitalWrite(8, HIGH); }\n');
    await eventually(() => page.locator('.pin-hints').count()).toBe(0);
  });
});

describe('the safety hints under the circuit', () => {
  it('warn about an LED without a resistor in both languages', async () => {
    const page = await openWorkspace(withCourses(bareLed));
    await eventually(() => page.locator('.safety-hints li').allInnerTexts()).toEqual([
      '⚠️ The LED led1 has no resistor in series — add a 220Ω resistor, or it can burn out.',
    ]);
    await switchTo(page, '中');
    await eventually(() => page.locator('.safety-hints li').allInnerTexts()).toEqual([
      '⚠️ LED led1 没有串联电阻 —— 加一个 220Ω 电阻,不然它会烧坏。',
    ]);
    // The picture is still there, above them.
    expect(await page.locator('.circuit-svg svg').count()).toBe(1);
  });

  it('say nothing about a circuit with its resistor', async () => {
    // The bare LED's hint first: the checks have loaded (they load after the page has drawn).
    const withResistor = savedCourse({ id: 'b9d2f4a1-3c6e-4f8b-a0d7-5e1c9b2a4f63', boardId: 'mega', circuit: savedCircuit });
    const page = await openWorkspace(withCourses(bareLed, withResistor));
    await page.locator('.safety-hints').waitFor();
    await page.locator('.load-btn', { hasText: '📂 Load' }).click();
    await page.locator('.load-item', { hasText: withResistor.name }).click();
    await eventually(() => page.locator('.panel-sub').first().innerText()).toBe(withResistor.name);
    await page.locator('.circuit-svg svg').waitFor();
    expect(await page.locator('.safety-hints').count()).toBe(0);
  });
});

describe('the built-in lessons', () => {
  it.each(['mega', 'esp32'])('on the %s give no hint of any kind', async (boardId) => {
    // A course with a bare LED on the board first: its hint shows once the checks have loaded.
    const page = await openWorkspace(withCourses({ ...bareLed, boardId }));
    await page.locator('.safety-hints').waitFor();
    // The dialog's first list: the board's lessons (the saved course is in the second).
    const lessonItems = page.locator('.load-list').first().locator('.load-item');
    await page.locator('.load-btn', { hasText: '📂 Load' }).click();
    const lessons = await lessonItems.count();
    await page.keyboard.press('Escape');
    expect(lessons).toBeGreaterThanOrEqual(3);
    for (let i = 0; i < lessons; i++) {
      await page.locator('.tab-btn', { hasText: 'Circuit' }).click();
      await page.locator('.load-btn', { hasText: '📂 Load' }).click();
      await lessonItems.nth(i).click();
      await page.locator('.modal').waitFor({ state: 'detached' });
      await page.locator('.circuit-svg svg').waitFor();
      expect(await page.locator('.safety-hints').count(), `lesson ${i + 1}`).toBe(0);
      await openCodeTab(page);
      expect(await page.locator('.pin-hints').count(), `lesson ${i + 1}`).toBe(0);
    }
  });
});

describe('a run that fails, with the desktop host', () => {
  const failure = runOutput('missing-semicolon.txt');
  const code = runOutput('missing-semicolon.ino');

  it.each([
    { lang: 'en', help: '💡 Line 7: a ; is missing at the end. Every instruction ends with a semicolon ;' },
    { lang: 'zh', help: '💡 第 7 行:末尾少了一个 ;。每条指令最后都要有分号 ;' },
  ])('explains a missing ; in the console at once and hands it to the tutor ($lang)', async ({ lang, help }) => {
    let prompts: string[] = [];
    const course = savedCourse({ boardId: 'mega', code, circuit: { schemaVersion: 1, parts: [], nets: [] } });
    const page = await openWorkspace({ ...withCourses(course), lang }, async (context) => {
      await standInHost(context, { ok: false, value: failure });
      prompts = await recordPrompts(context);
    });
    await openCodeTab(page, lang === 'en' ? 'Code' : '代码');
    await eventually(() => page.locator('.port-sel').inputValue()).toBe('/dev/ttyACM0');
    await page.locator('.btn-run').click();
    await eventually(() => page.locator('.console-help').innerText()).toBe(help);
    expect(await page.locator('.console').innerText()).toContain("error: expected ‘;’ before ‘digitalWrite’");
    // The tutor's own explanation turn still runs, with the offline one in its prompt.
    await eventually(() => Promise.resolve(prompts.length)).toBeGreaterThan(0);
    expect(prompts.at(-1)).toContain(lang === 'en' ? '[App checks]' : '【应用自检】');
    expect(prompts.at(-1)).toContain(`\n- ${help.slice('💡 '.length)}\n`);
  });

  it('shows nothing extra for a failure it does not know', async () => {
    const page = await openWorkspace(
      withCourses(savedCourse({ boardId: 'mega', code: runOutput('unknown-mistake.ino') })),
      (context) => standInHost(context, { ok: false, value: runOutput('unknown-mistake.txt') }),
    );
    await openCodeTab(page);
    await eventually(() => page.locator('.port-sel').inputValue()).toBe('/dev/ttyACM0');
    await page.locator('.btn-run').click();
    await eventually(() => page.locator('.console').innerText()).toContain('invalid operands');
    expect(await page.locator('.console-help').count()).toBe(0);
  });
});
