// End-to-end test of ▶ Run in the desktop app with the real-compiler stand-in for arduino-cli
// (tools/avr-arduino-cli): lesson 1 goes from the window through the host to Debian's AVR compiler
// and back into the console, and its image is "uploaded" into a file.
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { Session, home, runCase, waitUntil } from './desktop-driver.mjs';
import { waitForBubble } from './workspace.mjs';

const realCompiler = fileURLToPath(new URL('../../../tools/avr-arduino-cli/arduino-cli', import.meta.url));
// The first compile builds the Arduino core, which can take minutes on a busy machine.
const COMPILE_WAIT_MS = 300_000;

await runCase(
  {
    async real_compiler_lesson1() {
      const session = await Session.start({ env: { VOLTWISE_ARDUINO_CLI: realCompiler } });
      await waitUntil('the code tab', () =>
        session.script('const tab = document.querySelectorAll(".tab-bar .tab-btn")[1]; tab?.click(); return !!tab'),
      );
      // The first show lists the ports: the stand-in's one port is chosen by itself.
      await waitUntil('the port list to hold the stand-in\'s port', () =>
        session.script('return document.querySelector(".port-sel")?.value === "upload-to-file"'),
      );
      await session.script('document.querySelector(".btn-run").click()');
      const log = await waitUntil(
        'the run to finish in the console',
        async () => {
          const text = await session.script('return document.querySelector(".console")?.textContent ?? ""');
          return /✅ Flashed to the board 🎉|❌/.test(text) ? text : false;
        },
        { timeoutMs: COMPILE_WAIT_MS, intervalMs: 500 },
      );
      assert.match(
        log,
        /Sketch uses \d+ bytes \(\d+%\) of program storage space\. Maximum is 253952 bytes\.\nGlobal variables use \d+ bytes/,
      );
      assert.match(log, /✅ Compiled\n\n▶ Uploading to upload-to-file …\n[^]*✅ Flashed to the board 🎉\n$/);
      // "✅ Found your board …" is in the chat before the run: only the run's own answer will do.
      await waitForBubble(session, 'ai', '✅ Done — go look at your board! 🎉');
      const image = join(home, 'cache', 'voltwise-avr-arduino-cli', 'uploads', 'voltwise_sketch.ino.hex');
      assert.ok(existsSync(image), `no image at ${image}`);
      assert.match(readFileSync(image, 'utf8'), /^:[0-9A-F]+\r?\n/);
      await session.end();
    },
  },
  { timeLimitMs: COMPILE_WAIT_MS + 120_000 },
);
