// End-to-end tests of the serial monitor in the desktop app: a pseudo-terminal is the board, the
// fake arduino-cli lists it and "uploads" to it, and the app listens to it after the run.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { Board } from './board.mjs';
import { appProcesses, runCase, Session, waitUntil, webProcesses } from './desktop-driver.mjs';
import { openCodePanel, waitForBubble } from './workspace.mjs';

const MEGA = 'Arduino Mega or Mega 2560';
const DONE = '✅ Done — go look at your board! 🎉';

// `board list` output with a Mega on the board's port.
function listing(board) {
  return JSON.stringify({
    detected_ports: [
      {
        matching_boards: [{ name: MEGA, fqbn: 'arduino:avr:mega' }],
        port: { address: board.port, label: board.port, protocol: 'serial', protocol_label: 'Serial Port (USB)' },
      },
    ],
  });
}

// The app with the board plugged in, after a run of the lesson's sketch.
async function afterRun(board) {
  const session = await Session.start({ scenario: { commands: { 'board list': { stdout: listing(board) } } } });
  await waitForBubble(session, 'ai', `✅ Found your board on ${MEGA} — ${board.port}.`);
  await openCodePanel(session);
  await session.click('.btn-run');
  await waitForBubble(session, 'ai', DONE);
  return session;
}

const serialLines = (session) => session.script(`return document.querySelector('.serial-lines')?.textContent ?? ''`);

// Resident memory of the app's processes, in MiB.
function residentMiB(pids) {
  return pids.reduce((sum, pid) => sum + Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024, 0);
}

await runCase({
  // After a run the Serial view shows the board's lines and the Plot view draws them; a new run
  // closes the port while it uploads and listens again after; an unplugged board is told.
  async serial_monitor() {
    const board = await Board.start();
    const session = await afterRun(board);
    const listening = `🔌 Listening to the board on ${board.port} (9600 baud)\n`;
    await waitUntil('the Serial view listening', async () => (await serialLines(session)).startsWith(listening));
    await board.send('light:512,dark:3\r\nlight:498,dark:4\r\n');
    await waitUntil('the board’s lines', async () =>
      (await serialLines(session)) === `${listening}light:512,dark:3\nlight:498,dark:4\n`,
    );

    await session.click('.output-tab:nth-child(3)');
    await session.find('.plot-chart canvas');
    await session.waitForText('.plot-chart .u-legend', /light[^]*dark/);

    await session.click('.output-tab:nth-child(2)');
    await session.click('.btn-run');
    await waitForBubble(session, 'ai', 'Okay — compiling and flashing it, give me a few seconds…');
    await waitUntil('the Serial view listening again', async () =>
      (await serialLines(session)).endsWith(
        `⏳ New code is on its way to the board — I'll listen again when it's there.\n${listening}`,
      ),
    );

    board.unplug();
    await waitUntil('the board gone', async () =>
      (await serialLines(session)).endsWith(
        '🔌 The board went away — is the USB cable still plugged in? Plug it back in and press ▶ Run.\n',
      ),
    );
    await session.end();
  },

  // 1 MB/s for 10 s: the window answers throughout, the newest line arrives, the Serial view
  // keeps 2,000 lines, and the app's memory stays bounded.
  async serial_flood() {
    const board = await Board.start();
    const session = await afterRun(board);
    await waitUntil('the Serial view listening', async () => (await serialLines(session)).startsWith('🔌'));
    const pids = [...appProcesses(), ...webProcesses()].map((p) => p.pid);
    const memoryBefore = residentMiB(pids);
    const hostBefore = residentMiB(appProcesses().map((p) => p.pid));

    let flooded = null;
    const flooding = board.flood(1_000_000, 10).then((lines) => (flooded = lines));
    let slowest = 0;
    let answers = 0;
    let memoryPeak = memoryBefore;
    // Pause and Go on, one after the other: each click answered by its new label.
    while (flooded === null) {
      const asked = Date.now();
      await session.click('.serial-tools button');
      await session.waitForText('.serial-tools button', answers % 2 === 0 ? '▶ Go on' : '⏸ Pause');
      slowest = Math.max(slowest, Date.now() - asked);
      answers++;
      memoryPeak = Math.max(memoryPeak, residentMiB(pids));
    }
    await flooding;
    const last = flooded - 1;
    // An even number of clicks on Pause leaves the view following.
    if (answers % 2 === 1) await session.click('.serial-tools button');
    await waitUntil('the newest line', async () =>
      (await serialLines(session)).endsWith(`light:${last % 1024},dark:${last % 7}\n`),
    );
    const shownLines = (await serialLines(session)).split('\n').length - 1;
    const hostAfter = residentMiB(appProcesses().map((p) => p.pid));
    console.log(
      `flood: ${flooded} lines; ${answers} clicks answered, the slowest in ${slowest} ms; ` +
        `${shownLines} lines shown; app memory ${memoryBefore.toFixed(0)} MiB before, ${memoryPeak.toFixed(0)} MiB at most ` +
        `(the host's process ${hostBefore.toFixed(0)} MiB before, ${hostAfter.toFixed(0)} MiB after)`,
    );
    assert.ok(shownLines <= 2000, `${shownLines} lines shown`);
    // A click a child would give up on; on an idle machine it is tens of milliseconds.
    assert.ok(slowest < 5000, `the slowest click took ${slowest} ms`);
    // The web process's heap grows with the flood's first seconds and then levels off (about 140 MiB
    // after 10 s, 170 after 30 s on the machine it was written on).
    assert.ok(memoryPeak - memoryBefore < 300, `memory grew by ${memoryPeak - memoryBefore} MiB`);
    board.unplug();
    await session.end();
  },
});
