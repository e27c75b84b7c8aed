// Pictures of the desktop window in both languages, for looking at (not a test): the tutor's
// streamed reply with its code block and button, a circuit it changed, its confirmation bar, the
// run flow's numbered port list, run bar, successful and failed console, and the board's lines in
// the Serial and Plot views (a pseudo-terminal is the board).
//   cmake --build --preset default --target desktop-screenshots   (writes build/desktop-screens/)
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Board } from './board.mjs';
import { home, runCase, Session, startStandInRelay, waitUntil } from './desktop-driver.mjs';
import { bubbles, openCodePanel, runBar, say, waitForBubble } from './workspace.mjs';

const folder = process.env.VOLTWISE_SCREENSHOTS;
const LANGS = ['en', 'zh'];
// Short messages that make the stand-in model answer with setCode, updateCircuit and run.
const ASK = {
  en: { code: 'make the code faster', circuit: 'add a green light to my circuit', run: 'flash it' },
  zh: { code: '让代码快一点', circuit: '改一下电路', run: '烧录吧' },
};
const MEGA = { matching_boards: [{ name: 'Arduino Mega or Mega 2560', fqbn: 'arduino:avr:mega' }] };
const twoBoards = JSON.stringify({
  detected_ports: ['/dev/ttyACM0', '/dev/ttyACM1'].map((address, i) => ({
    ...(i === 0 ? MEGA : { matching_boards: [] }),
    port: { address, label: address, protocol: 'serial', protocol_label: 'Serial Port (USB)' },
  })),
});

async function shoot(session, name) {
  await session.screenshot(join(folder, `${name}.png`));
  console.log(`${name}.png`);
}

// Clicks the language's button unless it is on already (a click would start the chat afresh).
async function switchLanguage(session, lang) {
  const selector = `.lang-switch button:nth-child(${LANGS.indexOf(lang) + 1})`;
  const isOn = () => session.script(`return document.querySelector(arguments[0]).classList.contains('active')`, selector);
  await session.find(selector);
  if (await isOn()) return;
  await session.click(selector);
  await waitUntil(`the page in ${lang}`, isOn);
}

// Waits until the tutor's turn is over (the quick actions are enabled again).
function tutorIdle(session) {
  return waitUntil('the tutor to finish its turn', () =>
    session.script(`return document.querySelector('.quick-action')?.disabled === false`),
  );
}

// How many of the tutor's bubbles show a numbered port list.
const portLists = async (session) =>
  (await bubbles(session)).filter(([role, text]) => role === 'ai' && /1\) .*\n2\) /.test(text)).length;

const exists = (session, selector) => session.script(`return document.querySelector(arguments[0]) !== null`, selector);

await runCase(
  {
    async screens() {
      if (!folder) throw new Error('set VOLTWISE_SCREENSHOTS to the folder for the pictures');
      mkdirSync(folder, { recursive: true });
      const relayUrl = await startStandInRelay();

      const tutor = await Session.start({ relayUrl });
      for (const lang of LANGS) {
        await switchLanguage(tutor, lang);
        await say(tutor, ASK[lang].code);
        await tutor.find('.apply-code');
        await tutorIdle(tutor);
        await shoot(tutor, `${lang}-tutor-1-code-reply`);
        const picture = await tutor.script(`return document.querySelector('.circuit-svg')?.innerHTML ?? ''`);
        await say(tutor, ASK[lang].circuit);
        await waitUntil('the changed circuit', async () =>
          (await tutor.script(`return document.querySelector('.circuit-svg')?.innerHTML ?? ''`)) !== picture,
        );
        await tutorIdle(tutor);
        await shoot(tutor, `${lang}-tutor-2-circuit-changed`);
        await say(tutor, ASK[lang].run);
        await tutor.find('.confirm-bar');
        await shoot(tutor, `${lang}-tutor-3-confirm-run`);
        await tutor.click('.confirm-no');
        await waitUntil('the bar to go', async () => !(await exists(tutor, '.confirm-bar')));
      }
      await tutor.end();

      // The compile waits for a gate file, so the run bar stays up until it is opened.
      const gate = join(home, 'compile.gate');
      const runs = await Session.start({
        scenario: { commands: { 'board list': { stdout: twoBoards }, compile: { waitFor: gate } } },
      });
      for (const lang of LANGS) {
        await switchLanguage(runs, lang);
        // The list from the first show (which may be there already: the session has none before
        // it), or after a language switch the one ↻ posts: a list bubble more than there were
        // before (another bubble may follow it).
        const listsBefore = lang === LANGS[0] ? 0 : await portLists(runs);
        await openCodePanel(runs);
        if (lang !== LANGS[0]) await runs.click('.btn-ghost');
        await waitUntil('the numbered port list', async () => (await portLists(runs)) > listsBefore);
        await shoot(runs, `${lang}-run-1-ports`);
        rmSync(gate, { force: true });
        await runs.click('.btn-run');
        await waitUntil('the run bar at 2s or more', async () => parseInt((await runBar(runs))?.[1]) >= 2);
        await shoot(runs, `${lang}-run-2-run-bar`);
        writeFileSync(gate, '');
        await waitUntil('the run to end', async () => (await runBar(runs)) === null);
        await shoot(runs, `${lang}-run-3-success`);
      }
      await runs.end();

      const error = "sketch.ino:4:1: error: expected ';' before '}' token\n";
      const failing = await Session.start({ relayUrl, scenario: { commands: { compile: { stderr: error, exit: 1 } } } });
      for (const lang of LANGS) {
        await switchLanguage(failing, lang);
        await openCodePanel(failing);
        await failing.click('.btn-run');
        await failing.waitForText('.console', /^❌/);
        await waitForBubble(failing, 'ai', /^You said: /);
        await tutorIdle(failing);
        await shoot(failing, `${lang}-run-4-failed`);
      }
      await failing.end();

      // The night light's readings, light and dark, as a board in a room getting darker would send.
      const board = await Board.start();
      const boardListing = JSON.stringify({
        detected_ports: [{ ...MEGA, port: { address: board.port, label: board.port, protocol: 'serial' } }],
      });
      const readings = Array.from({ length: 160 }, (_, i) => {
        const light = Math.round(620 + 260 * Math.sin(i / 9) - i * 2);
        return `light:${light},dark:${light < 500 ? 1 : 0}\r\n`;
      }).join('');
      const serial = await Session.start({ scenario: { commands: { 'board list': { stdout: boardListing } } } });
      const serialText = () => serial.script(`return document.querySelector('.serial-lines')?.textContent ?? ''`);
      for (const lang of LANGS) {
        await switchLanguage(serial, lang);
        await openCodePanel(serial);
        const opened = async () => (await serialText()).split('🔌').length;
        const openedBefore = await opened();
        await serial.click('.btn-run');
        await waitUntil('the Serial view listening', async () => (await opened()) > openedBefore);
        await board.send(readings);
        await waitUntil('the readings', async () => (await serialText()).endsWith(readings.slice(-24).replaceAll('\r', '')));
        await shoot(serial, `${lang}-serial-1-lines`);
        await serial.click('.output-tab:nth-child(3)');
        await serial.find('.plot-chart canvas');
        await shoot(serial, `${lang}-serial-2-plot`);
        await serial.click('.output-tab:nth-child(2)');
      }
      board.unplug();
      await waitUntil('the board gone', async () => (await serialText()).includes('🔌 板子不见了'));
      await shoot(serial, 'zh-serial-3-board-gone');
      await serial.end();
    },
  },
  { timeLimitMs: 600_000 },
);
