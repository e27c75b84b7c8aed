import { describe, expect, it } from 'vitest';
import { bubbleTexts, eventually, lastBubble, openWorkspace, storedItem, useBrowser } from './browser';
import { savedCourse, withCourses } from './fixtures';

useBrowser();

describe('the workspace in the web preview', () => {
  it('starts a first-time learner in English on the Mega, lesson 1, with the schematic', async () => {
    const page = await openWorkspace();
    expect(await page.title()).toBe('Voltwise · Halden');
    await eventually(() => page.locator('.board-sel').inputValue()).toBe('mega');
    await eventually(() => page.locator('.lang-switch .active').innerText()).toBe('EN');
    await eventually(() => page.locator('.panel-sub').innerText()).toBe('Make the light blink');
    await eventually(() => bubbleTexts(page)).toEqual([
      "Hi! 👋 I'm your Arduino helper — we'll build cool things with circuits and code together!",
      "First, what's your name? And how old are you? 🙂",
    ]);
    await eventually(() => page.locator('.circuit-svg svg').count()).toBe(1);
    await eventually(() => page.locator('.parts').innerText()).toContain('Mega2560');
    expect(await page.locator('.cm-editor').count()).toBe(0);
    expect(await page.locator('.tab-btn.active').innerText()).toBe('🔌 Circuit');
  });

  it('restores a stored ESP32 course', async () => {
    const page = await openWorkspace(withCourses(savedCourse()));
    await eventually(() => page.locator('.board-sel').inputValue()).toBe('esp32');
    await eventually(() => page.locator('.panel-sub').innerText()).toBe('Green glow');
    await eventually(() => page.locator('.parts').count()).toBe(0);
    await eventually(() => lastBubble(page)).toBe('📂 Loaded “Green glow”.');
    await page.locator('.tab-btn', { hasText: 'Code' }).click();
    await eventually(() => page.locator('.fqbn').innerText()).toBe('esp32:esp32:esp32');
    expect(await page.locator('.panel-sub').innerText()).toBe('Green glow');
    await eventually(() => page.locator('.cm-content').innerText()).toContain('pinMode(18, OUTPUT);');
  });

  it('switches language and board', async () => {
    const page = await openWorkspace();
    await page.locator('.lang-switch button', { hasText: '中' }).click();
    await eventually(() => page.locator('.tab-btn.active').innerText()).toBe('🔌 电路图');
    await eventually(() => page.locator('.panel-sub').innerText()).toBe('让灯闪烁');
    await eventually(() => bubbleTexts(page).then((texts) => texts[0])).toContain('我是你的 Arduino 小助手');
    await eventually(() => storedItem(page, 'lang')).toBe('zh');

    await page.locator('.board-sel').selectOption('esp32');
    await eventually(() => storedItem(page, 'boardId')).toBe('esp32');
    await eventually(() => page.locator('.parts').innerText()).toContain('ESP32');
    await page.locator('.tab-btn', { hasText: '代码' }).click();
    await eventually(() => page.locator('.fqbn').innerText()).toBe('esp32:esp32:esp32');
    await eventually(() => page.locator('.cm-content').innerText()).toContain('pinMode(2, OUTPUT);');

    await page.reload();
    await page.locator('.app').waitFor();
    await eventually(() => page.locator('.board-sel').inputValue()).toBe('esp32');
    await eventually(() => page.locator('.lang-switch .active').innerText()).toBe('中');
  });

  it('shows the illustration in breadboard view while the lesson circuit is its own', async () => {
    const page = await openWorkspace();
    await page.locator('.circuit-svg svg').waitFor();
    const schematic = await page.locator('.circuit-svg').innerHTML();
    await page.locator('.view-toggle button', { hasText: 'Breadboard' }).click();
    await eventually(() => page.locator('.circuit-svg').innerHTML()).not.toBe(schematic);
    expect(await page.locator('.circuit-svg').innerHTML()).toMatch(/^<svg/);
  });

  it('explains that ▶ Run only flashes in the desktop app', async () => {
    const page = await openWorkspace();
    await page.locator('.tab-btn', { hasText: 'Code' }).click();
    await eventually(() => page.locator('.port-sel').innerText()).toBe('Plug in the board, then pick a port');
    expect(await page.locator('.btn-ghost').count()).toBe(0);
    await page.locator('.btn-run', { hasText: '▶ Run' }).click();
    await eventually(() => page.locator('.console').innerText()).toBe(
      '⚠️ Web preview: compiling and flashing only work in the desktop app.\n' +
        'Open the desktop app, then ▶ Run will really compile and upload to the board.',
    );
    await eventually(() => lastBubble(page)).toBe(
      "(You can't flash in the web preview; in the desktop app, ▶ Run really uploads to the board.)",
    );
    expect(await page.locator('.run-bar').count()).toBe(0);
  });
});
