// End-to-end tests of ▶ Run in the desktop app: the window's page lists the ports through the host,
// the child picks one in the chat, and a run goes through the host to the fake arduino-cli and back
// into the console and the chat.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fakeToolLog, home, runCase, Session, startStandInRelay, waitUntil } from './desktop-driver.mjs';
import { bubbles, editorText, openCodePanel, runBar, typeAtEnd, waitForBubble } from './workspace.mjs';

const MEGA = 'Arduino Mega or Mega 2560';
const sketchLog = join(home, 'sketches.jsonl');
const defaultCompile = { stdout: 'Sketch uses 1490 bytes (0%) of program storage space.\n' };
const ONBOARDING = [
  ['ai', "Hi! 👋 I'm your Arduino helper — we'll build cool things with circuits and code together!"],
  ['ai', "First, what's your name? And how old are you? 🙂"],
];

// `board list` output with a Mega on each of the given addresses.
function megasOn(...addresses) {
  return JSON.stringify({
    detected_ports: addresses.map((address) => ({
      matching_boards: [{ name: MEGA, fqbn: 'arduino:avr:mega' }],
      port: { address, label: address, protocol: 'serial', protocol_label: 'Serial Port (USB)' },
    })),
  });
}

// A file the fake tool waits for before it answers, so the test decides when a run ends.
function gate(name) {
  const path = join(home, `${name}.gate`);
  return { path, open: () => writeFileSync(path, '') };
}

function start(scenario, relayUrl) {
  return Session.start({ scenario, relayUrl, env: { FAKE_ARDUINO_CLI_SKETCHES: sketchLog } });
}

function toolRuns() {
  return readFileSync(fakeToolLog(), 'utf8').trim().split('\n').map((line) => JSON.parse(line));
}

function sketchesGiven() {
  return existsSync(sketchLog)
    ? readFileSync(sketchLog, 'utf8').trim().split('\n').map((line) => JSON.parse(line))
    : [];
}

await runCase({
  // Two boards: the numbered list, the child's "2", then a run on that port with the editor's code.
  async run_two_boards() {
    const compile = gate('compile');
    const session = await start({
      commands: {
        'board list': { stdout: megasOn('/dev/ttyACM0', '/dev/ttyACM1') },
        compile: { ...defaultCompile, waitFor: compile.path },
      },
    });
    await waitForBubble(
      session,
      'ai',
      'I found these ports — reply with a number to pick the one your board is on:\n' +
        `1) ${MEGA} — /dev/ttyACM0 ✓  ← using this\n` +
        `2) ${MEGA} — /dev/ttyACM1 ✓`,
    );
    await session.type('.chat-input input', '2\uE007');
    await waitForBubble(session, 'user', '2');
    await waitForBubble(session, 'ai', `Got it — I'll use ${MEGA} — /dev/ttyACM1.`);

    await openCodePanel(session);
    await waitUntil('the chosen port in the port menu', async () =>
      (await session.script(`return document.querySelector('.port-sel').value`)) === '/dev/ttyACM1',
    );
    await typeAtEnd(session, '// my first run ✓');
    await waitUntil('the edit in the editor', async () => (await editorText(session)).endsWith('// my first run ✓'));
    const code = await editorText(session);

    await session.click('.btn-run');
    // The bar counts from 0s; a busy machine may first show it a second or two later.
    const [hint, elapsed] = await waitUntil('the run bar', () => runBar(session));
    assert.equal(hint, 'Compiling and flashing…');
    assert.match(elapsed, /^\d+s$/);
    await session.waitForText('.btn-run', '⏳ Running…');
    await session.waitForText('.console', '⏳…');
    await waitForBubble(session, 'ai', 'Okay — compiling and flashing it, give me a few seconds…');
    compile.open();

    await waitForBubble(session, 'ai', '✅ Done — go look at your board! 🎉');
    const log = await session.waitForText('.console', /✅ Flashed to the board 🎉/);
    assert.match(log, /^▶ Compiling…\nSketch uses 1490 bytes/);
    assert.match(log, /✅ Compiled\n\n▶ Uploading to \/dev\/ttyACM1 …\n/);
    await waitUntil('the run bar to go', async () => (await runBar(session)) === null);
    await session.waitForText('.btn-run', '▶ Run');

    const upload = toolRuns().find((args) => args[0] === 'upload');
    assert.deepEqual(upload.slice(0, 5), ['upload', '-p', '/dev/ttyACM1', '--fqbn', 'arduino:avr:mega']);
    assert.deepEqual(sketchesGiven(), [
      { command: 'compile', sketch: code },
      { command: 'upload', sketch: code },
    ]);
    await session.end();
  },

  // A compile error: the tool's message in the console after "❌ ", the chat says so, and the
  // tutor (the relay's stand-in model, which repeats the prompt) is asked to explain the error.
  async run_compile_error() {
    const error = "sketch.ino:4:1: error: expected ';' before '}' token\n";
    const session = await start(
      { commands: { 'board list': { stdout: megasOn('/dev/ttyACM0') }, compile: { stderr: error, exit: 1 } } },
      await startStandInRelay(),
    );
    await waitForBubble(session, 'ai', `✅ Found your board on ${MEGA} — /dev/ttyACM0.`);
    await openCodePanel(session);
    await session.click('.btn-run');
    const shown = await session.waitForText('.console', /Compile failed/);
    assert.equal(shown, `❌ ▶ Compiling…\n${error}\n❌ Compile failed — check the line above.`);
    await waitForBubble(session, 'ai', 'Hmm, something went wrong. Let me take a look…');
    await waitForBubble(session, 'user', 'What went wrong?');
    // The whole reply: the explain prompt with the tool's error, to its last line.
    await waitForBubble(
      session,
      'ai',
      /^You said: I tried to compile my Arduino sketch[^]*expected ';' before '}' token[^]*Compile failed — check the line above\.$/,
    );
    assert.equal(toolRuns().filter((args) => args[0] === 'upload').length, 0);
    await session.end();
  },

  // No board plugged in: nothing said at start; the port menu offers the simulated Mega, and an
  // ESP32 sketch is told it needs a real board, without a run.
  async run_no_board() {
    const session = await start({ commands: { 'board list': { stdout: '{"detected_ports":[]}' } } });
    await waitUntil('the first port listing', () => toolRuns().some((args) => args[0] === 'board'));
    await session.script(
      `const menu = document.querySelector('.board-sel');
       menu.value = 'esp32';
       menu.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    await openCodePanel(session);
    await session.waitForText('.port-sel', /No port found[^]*No board: simulate a Mega/);
    await session.click('.btn-run');
    const needsBoard =
      '🔌 This one needs a real board: only the Arduino Mega 2560 can run without one. Plug your ESP32 Dev Module in with the USB cable, pick its port, then press ▶ Run 🙂';
    await waitForBubble(session, 'ai', needsBoard);
    assert.deepEqual(await bubbles(session), [...ONBOARDING, ['ai', needsBoard]]);
    assert.equal(await runBar(session), null);
    assert.equal(await session.script(`return document.querySelector('.console')`), null);
    assert.deepEqual(toolRuns().map((args) => args[0]), ['board', 'board']);
    await session.end();
  },

  // While the tool works, the window stays live: the run bar counts and the editor takes typing.
  // The run uses the code as it was when ▶ Run was pressed.
  async run_responsive() {
    const compile = gate('compile');
    const session = await start({ commands: { compile: { ...defaultCompile, waitFor: compile.path } } });
    await openCodePanel(session);
    const code = await editorText(session);
    await session.click('.btn-run');
    // At least 2s: a poll on a busy machine may miss the very second.
    await waitUntil('the run bar to count to 2s', async () => parseInt((await runBar(session))?.[1]) >= 2);
    await typeAtEnd(session, '// typed during the run');
    await waitUntil('the typing in the editor', async () =>
      (await editorText(session)).endsWith('// typed during the run'),
    );
    assert.notEqual(await runBar(session), null, 'the run ended before the gate was opened');
    compile.open();
    await waitForBubble(session, 'ai', '✅ Done — go look at your board! 🎉');
    assert.equal(sketchesGiven()[0].sketch, code);
    await session.end();
  },
});
