// End-to-end test of the desktop app: the host as the page sees it — the bridge, the facilities,
// the window, a run on the CommandWorker, the save dialog (and the file written where it chose)
// and restart.
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import {
  ELEMENT,
  PROBE,
  Session,
  appProcesses,
  expectEachAnsweredOnce,
  fakeToolLog,
  home,
  networkProcesses,
  options,
  processEnded,
  runCase,
  runTool,
  testEnvironment,
  visibleWindows,
  waitForVisibleWindows,
  waitUntil,
} from './desktop-driver.mjs';
import { openCodePanel, typeAtEnd } from './workspace.mjs';

function toolRuns() {
  if (!existsSync(fakeToolLog())) return [];
  return readFileSync(fakeToolLog(), 'utf8').trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));
}

await runCase({
  // The page's view of its host, the facilities, a refused name, and the page's policy.
  async bridge() {
    const session = await Session.start();
    assert.deepEqual(await session.script('return window.__voltwiseHost'), { relayUrl: options['relay-url'] });
    // Page scripts cannot reach the host's message handler itself, only post calls to their window.
    assert.equal(await session.script('return typeof window.webkit?.messageHandlers?.voltwise'), 'undefined');

    assert.deepEqual(await session.call('app_version'), { ok: true, value: '0.3.2' });
    // A frame inside the page is not the app: its call is dropped. Calls are handled in the order
    // they were posted, so once the page's own call is answered the frame's would have been too.
    await session.script(`document.body.append(Object.assign(document.createElement('iframe'), { id: 'e2e-frame' }))`);
    await session.command('POST', '/frame', { id: { [ELEMENT]: await session.find('#e2e-frame') } });
    assert.equal(
      await session.script(`parent.postMessage({ voltwiseCall: JSON.stringify({ id: 2000000, name: 'app_version', args: {} }) }, '*');
        return typeof window.webkit?.messageHandlers?.voltwise`),
      'undefined',
    );
    await session.command('POST', '/frame/parent', {});
    assert.deepEqual(await session.call('app_version'), { ok: true, value: '0.3.2' });
    assert.equal((await session.answerCounts())[2000000], undefined);
    await session.script(`document.getElementById('e2e-frame').remove()`);
    assert.deepEqual(await session.call('open_terminal', { command: 'ls' }), {
      ok: false,
      value: 'Command open_terminal not found',
    });
    // The fake tool reports a recognised Mega and a bare serial port.
    assert.deepEqual(await session.call('list_ports'), {
      ok: true,
      value: [
        {
          address: '/dev/ttyACM0',
          label: 'Arduino Mega or Mega 2560 — /dev/ttyACM0',
          board: 'Arduino Mega or Mega 2560',
          fqbn: 'arduino:avr:mega',
        },
        { address: '/dev/ttyS0', label: '/dev/ttyS0', board: null, fqbn: null },
      ],
    });

    // The page cannot name a file to write: only the one just chosen in the save dialog.
    assert.deepEqual(await session.call('save_text_file', { path: join(home, 'blink.ino'), content: 'x' }), {
      ok: false,
      value: 'invalid args `path` for command `save_text_file`: the file is the one chosen in the save dialog',
    });
    assert.deepEqual(await session.call('save_text_file', { content: 'x' }), {
      ok: false,
      value: 'no file was chosen in the save dialog for this save',
    });
    assert.equal(existsSync(join(home, 'blink.ino')), false);

    // Served with the page's policy: a connection to another origin is blocked before it is made.
    await session.script(`window.__violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.blockedURI));
      fetch('http://127.0.0.1:9/elsewhere').catch(() => {});`);
    const violations = await waitUntil('the policy to block a connection elsewhere', () =>
      session.script('return window.__violations.length ? window.__violations : null'),
    );
    assert.deepEqual(violations, ['http://127.0.0.1:9/elsewhere']);
    const page = await session.evaluate(`
      const response = await fetch('voltwise://app/index.html');
      localStorage.setItem('voltwise.e2e', 'kept');
      return { type: response.headers.get('content-type'), csp: response.headers.get('content-security-policy'),
               stored: localStorage.getItem('voltwise.e2e'), secure: window.isSecureContext };`);
    assert.equal(page.type, 'text/html; charset=utf-8');
    assert.match(page.csp, /script-src 'self' 'wasm-unsafe-eval';/);
    assert.match(page.csp, new RegExp(`connect-src 'self' data: ${new URL(options['relay-url']).origin};`));
    assert.equal(page.stored, 'kept');
    assert.equal(page.secure, true);

    // The window's own title, as the window manager sees it.
    const title = await runTool('xdotool', ['search', '--name', '^Voltwise · Halden$', 'getwindowname']);
    assert.equal(title.trim(), 'Voltwise · Halden');
    await expectEachAnsweredOnce(session);
    await session.end();
  },

  // The compiled-in page starts under its policy: its scripts, styles and WebAssembly all load
  // from the app's own scheme and it draws the workspace. The core's WebAssembly is a file of its
  // own, served as application/wasm, which WebKit compiles while it arrives; so is the offline
  // checks', named by a chunk of their own that the page imports once it has drawn.
  async page() {
    const session = await Session.start();
    await waitUntil('the page to draw (see its console output above)', () =>
      session.script('return document.getElementById("root")?.childElementCount > 0'),
    );
    // Resource timing leaves out the app's own scheme: the scripts name the files. A module
    // inlined into a script would show as base64 of its "\0asm" start, "AGFzbQ".
    const modules = await session.evaluate(
      `const [coreWasm, helpChunk, helpWasm] = args.map((pattern) => new RegExp(pattern, 'g'));
      const named = (script, pattern) => [...new Set(script.match(pattern))];
      const served = async (script, pattern) => {
        const names = named(script, pattern);
        const response = await fetch('assets/' + names[0]);
        return { names, type: response.headers.get('content-type'), response };
      };
      const compiled = async (script, pattern) => {
        const { response, ...file } = await served(script, pattern);
        const result = await WebAssembly.compileStreaming(response).then(() => 'compiled', String);
        return { ...file, inlined: script.includes('AGFzbQ'), compiled: result };
      };
      const entry = await (await fetch(document.querySelector('script[type="module"]').src)).text();
      const { response: chunk, ...helpScript } = await served(entry, helpChunk);
      return { core: await compiled(entry, coreWasm), helpScript, help: await compiled(await chunk.text(), helpWasm) };`,
      'voltwise-core-[\\w-]+\\.wasm',
      'voltwise-help-[\\w-]+\\.js',
      'voltwise-help-[\\w-]+\\.wasm',
    );
    for (const [module, wasm] of [['core', modules.core], ['offline checks', modules.help]]) {
      assert.equal(wasm.names.length, 1, `${module}: its script names ${JSON.stringify(wasm.names)}`);
      assert.equal(wasm.inlined, false, module);
      assert.equal(wasm.type, 'application/wasm', module);
      assert.equal(wasm.compiled, 'compiled', module);
    }
    assert.equal(modules.helpScript.names.length, 1, `the entry script names ${JSON.stringify(modules.helpScript.names)}`);
    assert.equal(modules.helpScript.type, 'text/javascript; charset=utf-8');
    // The page loaded the checks itself: a pin nothing is wired to gets its hint beside ▶ Run.
    await openCodePanel(session);
    await typeAtEnd(session, 'void blink9() { digitalWrite(9, HIGH); }');
    await session.waitForText('.pin-hints', '💡 Your code lights pin 9, but nothing is wired to pin 9.');
    // The page's own start compiled both the same way, without falling back to a whole download.
    assert.doesNotMatch(session.output, /streaming compile failed|falling back to ArrayBuffer/);
    await session.end();
  },

  // 1200 × 780 at start; cannot be made smaller than 900 × 600; shows the app's icon.
  async window() {
    const session = await Session.start();
    const [windowId] = await waitForVisibleWindows(1);
    const icon = await runTool('xprop', ['-id', windowId, '_NET_WM_ICON']);
    const iconSizes = [...icon.matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}×${m[2]}`);
    // GTK passes the sizes the X server takes (here 32 and 128, not the 256 one).
    for (const size of ['32×32', '128×128']) assert.ok(iconSizes.includes(size), `window icons: ${iconSizes}`);
    const innerSize = () => session.script('return [window.innerWidth, window.innerHeight]');
    const waitForSize = (what, [width, height]) =>
      waitUntil(what, async () => {
        const [w, h] = await innerSize();
        return w === width && h === height;
      });
    await waitForSize('the page to be 1200 × 780 at start', [1200, 780]);
    for (const [asked, shown] of [
      [[1000, 700], [1000, 700]],
      [[400, 300], [900, 600]],
      [[950, 100], [950, 600]],
    ]) {
      await session.command('POST', '/window/rect', { width: asked[0], height: asked[1] });
      await waitForSize(`the page to be ${shown.join(' × ')} after asking for ${asked.join(' × ')}`, shown);
    }
    await session.end();
  },

  // A run goes through the fake arduino-cli on the worker while the page keeps painting and the
  // host's facilities keep answering; commands sent meanwhile wait their turn.
  async run_sketch() {
    // The fake's compile holds on until the test opens the gate.
    const gate = join(home, 'compile-may-end');
    const sketches = join(home, 'sketches.log');
    const session = await Session.start({
      scenario: { commands: { compile: { stdout: 'Sketch uses 1490 bytes\n', waitFor: gate } } },
      env: { FAKE_ARDUINO_CLI_SKETCHES: sketches },
    });
    const request = { code: 'void setup() {}\nvoid loop() {}\n', fqbn: 'arduino:avr:mega', core: 'arduino:avr' };
    await session.script(
      `${PROBE}
      const run = window.__run = { frames: 0, order: [], replies: {} };
      const count = () => { run.frames++; requestAnimationFrame(count); };
      requestAnimationFrame(count);
      for (const [name, args] of [['run_sketch', arguments[0]], ['list_ports', {}]]) {
        window.__probe.call(name, args).then((reply) => { run.order.push(name); run.replies[name] = reply; });
      }`,
      request,
    );
    await waitUntil('the compile to start', () => toolRuns().some((args) => args[0] === 'compile'));
    assert.deepEqual(await session.call('app_version'), { ok: true, value: '0.3.2' });
    const framesAtStart = await session.script('return window.__run.frames');
    await waitUntil('the page to paint during the run', () =>
      session.script('return window.__run.frames > arguments[0] + 10', framesAtStart),
    );
    assert.deepEqual(await session.script('return window.__run.order'), [], 'answered before the compile ended');
    assert.equal(toolRuns().at(-1)[0], 'compile', 'another tool run started beside the compile');

    writeFileSync(gate, '');
    const run = await waitUntil('both answers', () =>
      session.script('return window.__run.order.length === 2 ? window.__run : null'),
    );
    assert.deepEqual(run.order, ['run_sketch', 'list_ports']);
    assert.equal(run.replies.run_sketch.ok, true, JSON.stringify(run.replies.run_sketch));
    assert.match(run.replies.run_sketch.value, /Sketch uses 1490 bytes/);
    assert.equal(run.replies.list_ports.ok, true);

    const missingCore = await session.call('run_sketch', { code: '', fqbn: 'arduino:avr:mega' });
    assert.deepEqual(missingCore, {
      ok: false,
      value: 'invalid args `core` for command `run_sketch`: command run_sketch missing required key core',
    });
    assert.equal(toolRuns().filter((args) => args[0] === 'compile').length, 1, 'no tool runs for a refused request');
    // The tool got the code in a sketch folder of the run's own, which is gone afterwards.
    assert.equal(JSON.parse(readFileSync(sketches, 'utf8').trim()).sketch, request.code);
    const folder = toolRuns().find((args) => args[0] === 'compile').at(-1);
    assert.match(folder, /\/voltwise\/run-[0-9a-f]{16}\/voltwise_sketch$/);
    assert.ok(!existsSync(folder), `${folder} was left behind`);
    await expectEachAnsweredOnce(session);
    await session.end();
  },

  // The real GTK dialog, answered with the keyboard: Escape cancels, Return takes the suggestion.
  async save_dialog() {
    const session = await Session.start();
    const [mainWindow] = await waitForVisibleWindows(1);
    const folder = join(home, 'sketches');
    mkdirSync(folder);
    const dialogOptions = { defaultPath: join(folder, 'blink.ino'), filters: [{ name: 'Arduino sketch', extensions: ['ino'] }] };
    const answerWith = async (key) => {
      const answer = session.call('save_dialog', dialogOptions);
      answer.catch(() => {}); // looked at below; a failure before that is told by the wait
      const dialog = await waitUntil('the dialog to show', async () =>
        (await visibleWindows()).find((window) => window !== mainWindow),
      );
      // No window manager runs under Xvfb: the test gives the dialog the keyboard itself.
      await runTool('xdotool', ['windowfocus', '--sync', dialog]);
      await runTool('xdotool', ['key', key]);
      const reply = await answer;
      await waitForVisibleWindows(1);
      return reply;
    };
    assert.deepEqual(await answerWith('Escape'), { ok: true, value: null });
    assert.deepEqual(await answerWith('Return'), { ok: true, value: join(folder, 'blink.ino') });
    // The chosen file is written once, exactly as given.
    const sketch = 'void setup() {}\r\nvoid loop() {} // ünïcode ✓\n';
    assert.deepEqual(await session.call('save_text_file', { content: sketch }), { ok: true, value: null });
    assert.equal(readFileSync(join(folder, 'blink.ino'), 'utf8'), sketch);
    assert.equal((await session.call('save_text_file', { content: 'again' })).ok, false);
    assert.equal(readFileSync(join(folder, 'blink.ino'), 'utf8'), sketch);
    assert.deepEqual(await session.call('save_dialog', { filters: 'ino' }), {
      ok: false,
      value: 'invalid args `filters` for command `save_dialog`: expected a list of {name, extensions}',
    });
    await expectEachAnsweredOnce(session);
    await session.end();
  },

  // The Copy button writes the sketch to the clipboard from the child's click; the page can never
  // read the clipboard.
  async clipboard() {
    const session = await Session.start();
    await session.click('.tab-btn:nth-child(2)');
    await session.click('.load-btn[title="Copy"]');
    await session.waitForText('.load-btn[title="Copy"]', '✓ Copied');
    const read = await session.evaluate(`return { text: await navigator.clipboard.readText() };`);
    assert.match(read.error ?? '', /NotAllowedError/, `the page read the clipboard: ${JSON.stringify(read)}`);
    await session.end();
  },

  // A fresh copy of the app starts and this one ends; the fresh one opens its window only once
  // this one has ended (and so has written the page's storage). Here WebKit's network process,
  // which writes that storage, is held, so the old copy takes its time to end.
  async restart() {
    const session = await Session.start();
    const before = appProcesses().map((p) => p.pid);
    assert.equal(before.length, 1);
    const [network] = await waitUntil('the network process', () => networkProcesses().length === 1 && networkProcesses());
    process.kill(network.pid, 'SIGSTOP');
    // The old app may end before its answer arrives, so the call is not awaited.
    await session.script(`${PROBE} window.__probe.call('restart', {});`);
    const fresh = await waitUntil(
      'the fresh copy to show its window',
      async () => {
        const [started] = appProcesses().filter((p) => p.pid !== before[0]);
        return started && (await visibleWindows(started.pid)).length > 0 && started;
      },
      { timeoutMs: 90_000 },
    );
    assert.ok(processEnded(before[0]), 'the fresh copy showed its window while the old one still ran');
    assert.deepEqual(appProcesses().map((p) => p.pid), [fresh.pid]);
  },

  // The window closes while a call still runs, and its answer comes while the app ends (WebKit
  // writes the page's storage then; held here, so that takes a while): the answer must not go to
  // the web view, which is gone.
  async answer_after_close() {
    let release;
    const held = new Promise((resolve) => (release = resolve));
    let asked = false;
    const updateServer = createServer(async (request, response) => {
      asked = true;
      await held;
      response.writeHead(404).end();
    });
    await new Promise((resolve) => updateServer.listen(0, '127.0.0.1', resolve));
    updateServer.unref(); // the case's end ends the process
    const session = await Session.start({
      env: { VOLTWISE_TEST_UPDATE_HOST: `http://127.0.0.1:${updateServer.address().port}` },
    });
    // The page checks for updates when the workspace first shows.
    await waitUntil('the update check to ask', () => asked);
    const [app] = appProcesses();
    const [network] = await waitUntil('the network process', () => networkProcesses().length === 1 && networkProcesses());
    process.kill(network.pid, 'SIGSTOP');
    await session.script('window.close()');
    await waitForVisibleWindows(0);
    release();
    await waitUntil('the app to end', () => processEnded(app.pid), { timeoutMs: 60_000 });
    assert.doesNotMatch(session.output, /WEBKIT_IS_WEB_VIEW/);
  },

  // Starting the app again brings the running window to the front, and the new start ends: there
  // is only ever one window.
  async single_window() {
    const session = await Session.start();
    const [window] = await waitForVisibleWindows(1);
    // Off the screen, as a minimised window is (no window manager runs under Xvfb).
    await runTool('xdotool', ['windowunmap', '--sync', window]);
    await waitForVisibleWindows(0);
    const second = spawn(options.app, [], { env: testEnvironment(), stdio: 'inherit' });
    await waitUntil('the second start to end', () => second.exitCode !== null || second.signalCode !== null);
    assert.equal(second.exitCode, 0);
    assert.deepEqual(await waitForVisibleWindows(1), [window]);
    assert.equal(appProcesses().length, 1);
    await session.end();
  },
});
