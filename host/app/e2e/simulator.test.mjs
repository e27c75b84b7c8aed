// End-to-end tests of ▶ Run without a board in the desktop app, with the real-compiler stand-in
// for arduino-cli (tools/avr-arduino-cli): the host compiles the lesson for real and the page runs
// its program on the simulated Mega in a worker; the circuit picture shows it. With
// VOLTWISE_SCREENSHOTS set to a folder, each case also leaves its pictures there.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runCase, Session, waitUntil } from './desktop-driver.mjs';
import { openCodePanel, waitForBubble } from './workspace.mjs';

const realCompiler = fileURLToPath(new URL('../../../tools/avr-arduino-cli/arduino-cli', import.meta.url));
// The first compile builds the Arduino core, which can take minutes on a busy machine.
const COMPILE_WAIT_MS = 300_000;
const SIMULATED_BOARD = 'voltwise:simulated-board';
const folder = process.env.VOLTWISE_SCREENSHOTS;

async function shoot(session, name) {
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  await session.screenshot(join(folder, `${name}.png`));
}

// The app with the stand-in as its tool, in Chinese when `chinese`, lesson `index` (from 0) open
// and ▶ Run pressed with "No board: simulate a Mega" chosen in the port menu; resolves once the
// simulated board runs.
async function simulateLesson(index, { chinese = false } = {}) {
  const session = await Session.start({ env: { VOLTWISE_ARDUINO_CLI: realCompiler } });
  if (chinese) {
    await session.click('.lang-switch button:nth-child(2)');
    await session.waitForText('.tab-btn:nth-child(1)', '🔌 电路图');
  }
  if (index > 0) {
    await session.click('.circuit .load-btn');
    await session.find('.load-modal .load-item');
    await session.script(`document.querySelectorAll('.load-modal .load-item')[${index}].click()`);
  }
  await openCodePanel(session);
  // The first show lists the ports: the stand-in's one port is chosen by itself.
  await waitUntil("the port list to hold the stand-in's port", () =>
    session.script('return document.querySelector(".port-sel")?.value === "upload-to-file"'),
  );
  await session.script(
    `const menu = document.querySelector('.port-sel');
     menu.value = arguments[0];
     menu.dispatchEvent(new Event('change', { bubbles: true }));`,
    SIMULATED_BOARD,
  );
  await waitUntil('▶ Run to be ready', () => session.script('return document.querySelector(".btn-run")?.disabled === false'));
  await session.click('.btn-run');
  await waitUntil('the simulated board to run', () => session.script('return document.querySelector(".sim-bar") !== null'), {
    timeoutMs: COMPILE_WAIT_MS,
    intervalMs: 500,
  });
  return session;
}

const brightness = (session, n = 0) =>
  session.script(`return Number(document.querySelectorAll('.sim-led')[arguments[0]]?.getAttribute('data-brightness') ?? -1)`, n);

function showsBrightness(session, level, n = 0) {
  return waitUntil(`the LED at brightness ${level}`, async () => (await brightness(session, n)) === level);
}

await runCase(
  {
    // Lesson 1 without a board: the picture's LED blinks, a second on and a second off.
    async simulated_blink() {
      const session = await simulateLesson(0);
      await session.script(`
        window.blinks = [];
        const note = () => {
          const level = Number(document.querySelector('.sim-led')?.getAttribute('data-brightness') ?? -1);
          if (window.blinks.at(-1)?.[1] !== level) window.blinks.push([performance.now(), level]);
        };
        new MutationObserver(note).observe(document.querySelector('.circuit-svg'), { subtree: true, attributes: true, childList: true });
        note();`);
      await showsBrightness(session, 1);
      await shoot(session, 'simulated-blink-on');
      await showsBrightness(session, 0);
      await shoot(session, 'simulated-blink-off');
      const steady = await waitUntil('two blinks', async () => {
        const changes = (await session.script('return window.blinks')).filter(([, level]) => level === 0 || level === 1);
        return changes.filter(([, level]) => level === 1).length >= 2 && changes.length >= 3 ? changes : false;
      });
      // Paced to real time: no state lasts much less than its second.
      const spans = steady.slice(1).map(([at], i) => at - steady[i][0]);
      assert.ok(spans.slice(1).every((ms) => ms > 800), `on and off for ${spans.join(', ')} ms`);
      await waitForBubble(session, 'ai', "✅ It's running on a simulated Mega — look at the circuit picture! 👀");
      // Stop ends it; the picture is the plain one again.
      await session.click('.sim-stop');
      await waitUntil('the simulated board to stop', () => session.script('return document.querySelector(".sim-layer") === null'));
      await session.end();
    },

    // Lesson 2: the button in the picture held down with the mouse lights the LED.
    async simulated_button() {
      const session = await simulateLesson(1);
      await showsBrightness(session, 0);
      await session.holdDown('.sim-button');
      await showsBrightness(session, 1);
      await shoot(session, 'simulated-button-held');
      await session.release();
      await showsBrightness(session, 0);
      await session.end();
    },

    // Lesson 4, in Chinese: the readings follow the light sensor's slider into the Serial and Plot
    // views, and the LED on the PWM pin dims as the light grows.
    async simulated_nightlight() {
      const session = await simulateLesson(3, { chinese: true });
      const lastLine = () => session.script(`return document.querySelector('.serial-lines')?.textContent.trim().split('\\n').at(-1) ?? ''`);
      const slide = (value) =>
        session.script(
          `const slider = document.querySelector('.sim-slider input');
           slider.value = arguments[0];
           slider.dispatchEvent(new Event('input', { bubbles: true }));`,
          value,
        );
      await waitUntil('the half-way reading', async () => (await lastLine()) === '512');
      await slide(0);
      await waitUntil('the dark reading', async () => (await lastLine()) === '0');
      await waitUntil('the LED bright in the dark', async () => (await brightness(session)) > 0.95);
      await slide(100);
      await waitUntil('the bright reading', async () => (await lastLine()) === '1023');
      await waitUntil('the LED dark in the light', async () => (await brightness(session)) < 0.05);
      for (const value of [70, 30, 85, 15]) {
        await slide(value);
        await waitUntil(`a reading for ${value}`, async () => (await lastLine()) === String(Math.floor((value / 100) * 1024)));
      }
      await shoot(session, 'simulated-nightlight-serial');
      await session.click('.output-tab:nth-child(3)');
      await session.find('.plot-chart canvas');
      await slide(50);
      await waitUntil('the LED at half brightness', async () => Math.abs((await brightness(session)) - 0.5) < 0.05);
      await shoot(session, 'simulated-nightlight-plot');
      await session.end();
    },
  },
  { timeLimitMs: COMPILE_WAIT_MS + 120_000 },
);
