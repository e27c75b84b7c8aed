// End-to-end test of the desktop app: starts the real test build under WebKitWebDriver (inside
// xvfb-run) and calls the host from the page through the `voltwise` message channel.
//
//   node desktop.test.mjs <case> --app <voltwise-test> --fake-cli <folder with arduino-cli>
//
// Each case is its own ctest entry. Everything it starts is ended when it finishes, fails or
// runs out of time, so a stuck app can never hold up the test run.
import { spawn, execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { parseArgs } from 'node:util';

const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: { app: { type: 'string' }, 'fake-cli': { type: 'string' }, 'relay-url': { type: 'string' } },
});
const caseName = positionals[0];
const CASE_TIME_LIMIT_MS = 90_000;

// ---- processes -------------------------------------------------------------------------------

const marker = `voltwise-e2e-${process.pid}-${Date.now()}`;
const home = mkdtempSync(join(tmpdir(), 'voltwise-e2e-'));
const children = [];

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Processes of this run: the app, its web processes and any copy a restart started.
function markedProcesses() {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (!readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(`VOLTWISE_E2E_MARK=${marker}`)) continue;
      let exe = '';
      try {
        exe = readlinkSync(`/proc/${entry}/exe`);
      } catch {}
      found.push({ pid: Number(entry), exe });
    } catch {}
  }
  return found;
}

function appProcesses() {
  return markedProcesses().filter((p) => p.exe === options.app);
}

function endEverything() {
  for (const child of children) child.kill('SIGKILL');
  for (const { pid } of markedProcesses()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
  }
  rmSync(home, { recursive: true, force: true });
}

function run(command, args) {
  return new Promise((resolve, reject) => {
    execFile(command, args, { env: testEnvironment(), timeout: 15_000 }, (error, stdout, stderr) =>
      error ? reject(new Error(`${command} ${args.join(' ')}: ${error.message} ${stderr}`)) : resolve(stdout),
    );
  });
}

async function waitForVisibleWindows(count) {
  for (let tries = 0; tries < 100; tries++) {
    const found = await run('xdotool', ['search', '--onlyvisible', '--class', 'voltwise']).catch(() => '');
    if (found.trim().split('\n').filter(Boolean).length === count) return;
    await sleep(100);
  }
  throw new Error(`expected ${count} visible app windows`);
}

function testEnvironment() {
  return {
    ...process.env,
    VOLTWISE_E2E_MARK: marker,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    PATH: `${options['fake-cli']}:${process.env.PATH}`,
    FAKE_ARDUINO_CLI_LOG: join(home, 'arduino-cli.log'),
  };
}

// ---- WebDriver -------------------------------------------------------------------------------

// Installed once in the page: sends test calls on the host channel with ids far above the page's
// own, passes the page's answers on to it, and counts every answer, so a second answer to one id
// shows up in answerCounts().
const PROBE = `if (!window.__probe) {
    const pageReply = window.__voltwiseReply;
    const probe = { nextId: 1000000, waiting: new Map(), answers: {} };
    probe.call = (name, args) => new Promise((resolve) => {
      const id = probe.nextId++;
      probe.waiting.set(id, (reply) => resolve({ ok: reply.ok, value: reply.value }));
      window.webkit.messageHandlers.voltwise.postMessage(JSON.stringify({ id, name, args }));
    });
    window.__voltwiseReply = (reply) => {
      probe.answers[reply.id] = (probe.answers[reply.id] || 0) + 1;
      const waiter = probe.waiting.get(reply.id);
      if (waiter) { probe.waiting.delete(reply.id); waiter(reply); return; }
      if (pageReply) pageReply(reply);
    };
    window.__probe = probe;
  }`;

class Session {
  static async start(scenario = {}) {
    const port = await freePort();
    const env = { ...testEnvironment(), FAKE_ARDUINO_CLI_SCENARIO: JSON.stringify(scenario) };
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: 'inherit' });
    children.push(driver);
    const base = `http://127.0.0.1:${port}`;
    for (let tries = 0; ; tries++) {
      try {
        const status = await fetch(`${base}/status`);
        if (status.ok) break;
      } catch {}
      if (tries > 100) throw new Error('WebKitWebDriver did not start');
      await sleep(100);
    }
    const created = await request(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: options.app, args: ['--automation'] } } },
    });
    const session = new Session(base, created.sessionId);
    await session.command('POST', '/timeouts', { script: 60_000 });
    await session.waitForPage();
    return session;
  }

  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  script(source, ...args) {
    return this.command('POST', '/execute/sync', { script: source, args });
  }

  async waitForPage() {
    // Generous: on a busy machine the first start of WebKit can take many seconds.
    for (const deadline = Date.now() + 30_000; Date.now() < deadline; ) {
      const ready = await this.script(
        'return document.readyState === "complete" && location.href.startsWith("voltwise://app/")',
      );
      if (ready) return;
      await sleep(100);
    }
    throw new Error('the page did not load');
  }

  // Posts {id, name, args} on the host channel and resolves with the host's {ok, value}.
  call(name, args = {}) {
    return this.command('POST', '/execute/async', {
      script: `${PROBE} const [name, args, done] = arguments; window.__probe.call(name, args).then(done);`,
      args: [name, args],
    });
  }

  // Runs `body` as an async function in the page, with `call(name, args)` from the probe.
  evaluate(body, ...args) {
    return this.command('POST', '/execute/async', {
      script: `${PROBE} const done = arguments[arguments.length - 1]; const call = window.__probe.call;
        (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(done, (e) => done({ error: String(e) }));`,
      args,
    });
  }

  answerCounts() {
    return this.script('return window.__probe ? window.__probe.answers : {}');
  }

  async end() {
    await this.command('DELETE', '').catch(() => {});
  }
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(70_000),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

async function expectEachAnsweredOnce(session) {
  for (const [id, count] of Object.entries(await session.answerCounts())) {
    assert.equal(count, 1, `call ${id} answered ${count} times`);
  }
}

// ---- cases -----------------------------------------------------------------------------------

const cases = {
  // The page's view of its host, the facilities, a refused name, and the page's policy.
  async bridge() {
    const session = await Session.start();
    assert.deepEqual(await session.script('return window.__voltwiseHost'), { relayUrl: options['relay-url'] });
    assert.equal(await session.script('return typeof window.webkit.messageHandlers.voltwise'), 'object');

    assert.deepEqual(await session.call('app_version'), { ok: true, value: '0.3.2' });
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

    const file = join(home, 'blink.ino');
    const sketch = 'void setup() {}\r\nvoid loop() {} // ünïcode ✓\n';
    assert.deepEqual(await session.call('save_text_file', { path: file, content: sketch }), { ok: true, value: null });
    assert.equal(readFileSync(file, 'utf8'), sketch);
    const missingFolder = await session.call('save_text_file', { path: join(home, 'nope', 'a.ino'), content: 'x' });
    assert.equal(missingFolder.ok, false);
    assert.match(missingFolder.value, / \(os error 2\)$/);

    // Served with the page's policy: a connection to another origin is blocked before it is made.
    const page = await session.evaluate(`
      const response = await fetch('voltwise://app/index.html');
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.blockedURI));
      await fetch('http://127.0.0.1:9/elsewhere').catch(() => {});
      await new Promise((r) => setTimeout(r, 200));
      localStorage.setItem('voltwise.e2e', 'kept');
      return { type: response.headers.get('content-type'), csp: response.headers.get('content-security-policy'),
               violations, stored: localStorage.getItem('voltwise.e2e'), secure: window.isSecureContext };`);
    assert.equal(page.type, 'text/html; charset=utf-8');
    assert.match(page.csp, /script-src 'self' 'wasm-unsafe-eval';/);
    assert.match(page.csp, new RegExp(`connect-src 'self' data: ${new URL(options['relay-url']).origin};`));
    assert.deepEqual(page.violations, ['http://127.0.0.1:9/elsewhere']);
    assert.equal(page.stored, 'kept');
    assert.equal(page.secure, true);

    // The window's own title, as the window manager sees it.
    const title = await run('xdotool', ['search', '--name', '^Voltwise · Halden$', 'getwindowname']);
    assert.equal(title.trim(), 'Voltwise · Halden');
    await expectEachAnsweredOnce(session);
    await session.end();
  },

  // The compiled-in page starts under its policy: its scripts, styles and WebAssembly all load
  // from the app's own scheme and it draws the workspace.
  async page() {
    const session = await Session.start();
    for (let tries = 0; ; tries++) {
      const drawn = await session.script('return document.getElementById("root")?.childElementCount ?? 0');
      if (drawn > 0) break;
      if (tries > 300) throw new Error('the page drew nothing (see its console output above)');
      await sleep(100);
    }
    await session.end();
  },

  // 1200 × 780 at start; cannot be made smaller than 900 × 600.
  async window() {
    const session = await Session.start();
    const innerSize = () => session.script('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(await innerSize(), [1200, 780]);
    const resizeTo = async (width, height) => {
      await session.command('POST', '/window/rect', { width, height });
      await sleep(300);
      return innerSize();
    };
    assert.deepEqual(await resizeTo(1000, 700), [1000, 700]);
    assert.deepEqual(await resizeTo(400, 300), [900, 600]);
    assert.deepEqual(await resizeTo(950, 100), [950, 600]);
    await session.end();
  },

  // A run goes through the fake arduino-cli on the worker while the page keeps painting; calls
  // made meanwhile wait their turn.
  async run_sketch() {
    const session = await Session.start({ commands: { compile: { stdout: 'Sketch uses 1490 bytes\n', sleep: 3 } } });
    const request = { code: 'void setup() {}\nvoid loop() {}\n', fqbn: 'arduino:avr:mega', core: 'arduino:avr' };
    const outcome = await session.evaluate(
      `const [request] = args;
      let frames = 0;
      const count = () => { frames++; requestAnimationFrame(count); };
      requestAnimationFrame(count);
      const order = [];
      const started = performance.now();
      const run = call('run_sketch', request).then((r) => { order.push('run_sketch'); return r; });
      const ports = call('list_ports', {}).then((r) => { order.push('list_ports'); return r; });
      await call('app_version', {});
      const versionMs = performance.now() - started;
      const [runReply, portsReply] = await Promise.all([run, ports]);
      return { runReply, portsOk: portsReply.ok, order, versionMs, frames, elapsed: performance.now() - started };`,
      request,
    );
    assert.equal(outcome.runReply.ok, true, JSON.stringify(outcome.runReply));
    assert.match(outcome.runReply.value, /Sketch uses 1490 bytes/);
    assert.deepEqual(outcome.order, ['run_sketch', 'list_ports']);
    assert.ok(outcome.elapsed >= 3000, `the run took ${outcome.elapsed} ms`);
    assert.ok(outcome.versionMs < 2000, `app_version answered after ${outcome.versionMs} ms during a run`);
    assert.ok(outcome.frames > 10, `only ${outcome.frames} frames painted during a 3 s run`);

    const missingCore = await session.call('run_sketch', { code: '', fqbn: 'arduino:avr:mega' });
    assert.deepEqual(missingCore, {
      ok: false,
      value: 'invalid args `core` for command `run_sketch`: command run_sketch missing required key core',
    });
    const toolRuns = readFileSync(join(home, 'arduino-cli.log'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(toolRuns.filter((args) => args[0] === 'compile').length, 1, 'no tool runs for a refused request');
    await expectEachAnsweredOnce(session);
    await session.end();
  },

  // The real GTK dialog, answered with the keyboard: Escape cancels, Return takes the suggestion.
  async save_dialog() {
    const session = await Session.start();
    const folder = join(home, 'sketches');
    mkdirSync(folder);
    const options = { defaultPath: join(folder, 'blink.ino'), filters: [{ name: 'Arduino sketch', extensions: ['ino'] }] };
    const answerWith = async (key) => {
      const answer = session.call('save_dialog', options);
      await waitForVisibleWindows(2); // the main window and the dialog, which takes the keyboard
      await sleep(300);
      await run('xdotool', ['key', key]);
      const reply = await answer;
      await waitForVisibleWindows(1);
      return reply;
    };
    assert.deepEqual(await answerWith('Escape'), { ok: true, value: null });
    assert.deepEqual(await answerWith('Return'), { ok: true, value: join(folder, 'blink.ino') });
    assert.deepEqual(await session.call('save_dialog', { filters: 'ino' }), {
      ok: false,
      value: 'invalid args `filters` for command `save_dialog`: expected a list of {name, extensions}',
    });
    await expectEachAnsweredOnce(session);
    await session.end();
  },

  // A fresh copy of the app starts and this one ends.
  async restart() {
    const session = await Session.start();
    const before = appProcesses().map((p) => p.pid);
    assert.equal(before.length, 1);
    // The old app may end before its answer arrives, so the call is not awaited.
    await session.script(`${PROBE} window.__probe.call('restart', {});`);
    for (let tries = 0; ; tries++) {
      const now = appProcesses().map((p) => p.pid);
      if (!now.includes(before[0]) && now.length === 1) break;
      if (tries > 100) throw new Error(`after restart the app processes are ${JSON.stringify(now)}`);
      await sleep(100);
    }
  },
};

// ---- main ------------------------------------------------------------------------------------

if (!cases[caseName] || !options.app || !options['fake-cli'] || !options['relay-url']) {
  console.error(`usage: node desktop.test.mjs <${Object.keys(cases).join('|')}> --app FILE --fake-cli DIR --relay-url URL`);
  process.exit(2);
}
statSync(options.app);
const limit = setTimeout(() => {
  console.error(`${caseName}: no result after ${CASE_TIME_LIMIT_MS} ms`);
  endEverything();
  process.exit(1);
}, CASE_TIME_LIMIT_MS);
try {
  await cases[caseName]();
  console.log(`${caseName}: ok`);
  process.exitCode = 0;
} catch (error) {
  console.error(`${caseName}: FAILED\n${error.stack ?? error}`);
  process.exitCode = 1;
} finally {
  clearTimeout(limit);
  endEverything();
}
