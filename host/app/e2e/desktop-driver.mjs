// Plumbing for the desktop end-to-end tests: starts the real test build of the app under
// WebKitWebDriver (on a display of the test's own, with-xvfb.sh), finds and works page elements,
// waits for conditions with a deadline, and ends everything it started when the case finishes,
// fails or runs out of time.
//
// A test file holds named cases and hands them to runCase():
//
//   import { runCase, Session } from './desktop-driver.mjs';
//   await runCase({
//     async opens() {
//       const session = await Session.start();
//       await session.click('button.run');
//       await session.waitForText('.console', /Compiled/);
//     },
//   });
//
// and is registered in e2e.cmake; ctest runs it as
//   node <file> <case> --app <voltwise-test> --fake-cli <folder with arduino-cli> --relay-url <url>
//
// Never sleep to let something happen: wait for the condition with waitUntil() or the wait*
// methods, which poll until it holds or fail with what they waited for after their deadline.
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

// Generous throughout: on a busy machine the first start of WebKit alone can take many seconds.
export const WAIT_MS = 30_000;
const CASE_TIME_LIMIT_MS = 150_000;
const REQUEST_TIME_LIMIT_MS = 70_000;

const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: { app: { type: 'string' }, 'fake-cli': { type: 'string' }, 'relay-url': { type: 'string' } },
});
export { options };

// This run's own folder: the app's HOME, XDG folders and TMPDIR, removed at the end.
export const home = mkdtempSync(join(tmpdir(), 'voltwise-e2e-'));
const marker = `voltwise-e2e-${process.pid}-${Date.now()}`;
const children = [];

export function fakeToolLog() {
  return join(home, 'arduino-cli.log');
}

// The environment of everything the test starts. The fake arduino-cli is named outright, so a
// real one installed on the machine is never used instead.
export function testEnvironment(extra = {}) {
  const tmp = join(home, 'tmp');
  const runtime = join(home, 'run');
  mkdirSync(tmp, { recursive: true });
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  return {
    ...process.env,
    VOLTWISE_E2E_MARK: marker,
    HOME: home,
    TMPDIR: tmp,
    // The app's run folder (and in it the lock that keeps the app to one running copy) is the
    // run's own: apps of other test runs on this machine are other users' apps to this one.
    XDG_RUNTIME_DIR: runtime,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    VOLTWISE_ARDUINO_CLI: join(options['fake-cli'], 'arduino-cli'),
    FAKE_ARDUINO_CLI_LOG: fakeToolLog(),
    ...extra,
  };
}

// ---- waiting ---------------------------------------------------------------------------------

function pause(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Polls `check` until it returns a truthy value and gives that value; fails after the deadline
// naming `what` and the last value seen (or the last error `check` threw).
export async function waitUntil(what, check, { timeoutMs = WAIT_MS, intervalMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() >= deadline) {
      const seen = last instanceof Error ? last.message : JSON.stringify(last);
      throw new Error(`waited ${timeoutMs} ms for ${what}; last seen: ${seen}`);
    }
    await pause(intervalMs);
  }
}

// ---- processes -------------------------------------------------------------------------------

// A loopback port nothing listens on (until someone takes it).
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts the chat relay (relay/) with its stand-in model server as the built-in AI on a free port,
// ended with the case, and gives its address; a Session started with `relayUrl` talks to it.
export async function startStandInRelay() {
  const relay = spawn(process.execPath, ['--import', 'tsx', 'dev/stand-in-relay.ts'], {
    cwd: join(dirname(fileURLToPath(import.meta.url)), '../../../relay'),
    env: { ...process.env, RELAY_PORT: '0' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  children.push(relay);
  let output = '';
  relay.stdout.on('data', (data) => (output += data));
  relay.stderr.on('data', (data) => (output += data));
  return waitUntil('the stand-in relay to listen', () => {
    if (relay.exitCode !== null) throw new Error(`the stand-in relay exited (${relay.exitCode}): ${output}`);
    return /relay listening on (\S+)/.exec(output)?.[1];
  });
}

// Lets the replies the stand-in model holds half-way (to a message "/hold …") go on.
export async function releaseHeldReplies(relayUrl) {
  const response = await fetch(`${relayUrl}/api/chat`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ system: '', messages: [{ role: 'user', content: '/release' }], stream: true }),
    signal: AbortSignal.timeout(REQUEST_TIME_LIMIT_MS),
  });
  if (!response.ok) throw new Error(`releasing held replies: ${response.status} ${await response.text()}`);
  await response.text();
}

// Processes of this run: the driver, the app, its web processes and any copy a restart started.
function markedProcesses() {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (!readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0').includes(`VOLTWISE_E2E_MARK=${marker}`)) continue;
      const parent = Number(readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      let exe = '';
      try {
        exe = readlinkSync(`/proc/${entry}/exe`);
      } catch {}
      found.push({ pid: Number(entry), parent, exe });
    } catch {}
  }
  return found;
}

// The app's own processes (not its web processes or the driver), started from `program`. A copy
// of the app that is about to start another program (forked, not yet replaced) is not one.
export function appProcesses(program = options.app) {
  const running = markedProcesses().filter((p) => p.exe === program);
  return running.filter((p) => !running.some((other) => other.pid === p.parent));
}

// The web content processes (WebKit's, which show the page) of this run.
export function webProcesses() {
  return markedProcesses().filter((p) => p.exe.endsWith('/WebKitWebProcess'));
}

// WebKit's network processes of this run (they keep the page's local storage).
export function networkProcesses() {
  return markedProcesses().filter((p) => p.exe.endsWith('/WebKitNetworkProcess'));
}

// Ended (or ended and not yet reaped by its parent).
export function processEnded(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].startsWith('Z');
  } catch {
    return true;
  }
}

// Ends every process of this run. A process may start another while the first round ends it
// (the app starts a web process, a web process its sandbox), so it goes round until none is left.
function endEverything() {
  for (const child of children) child.kill('SIGKILL');
  const pause = new Int32Array(new SharedArrayBuffer(4));
  const deadline = Date.now() + 10_000;
  for (let left = markedProcesses(); left.length > 0 && Date.now() < deadline; left = markedProcesses()) {
    for (const { pid } of left) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch {}
    }
    Atomics.wait(pause, 0, 0, 20); // the killed take a moment to end
  }
  rmSync(home, { recursive: true, force: true });
}

// Every file under `folder`, links not followed.
function filesUnder(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return filesUnder(path);
    return entry.isFile() ? [path] : [];
  });
}

// The files holding `text` as UTF-8 or as UTF-16 (WebKit keeps local storage values as UTF-16).
export function filesHolding(folders, text) {
  const forms = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
  return folders.flatMap(filesUnder).filter((file) => {
    const bytes = readFileSync(file);
    return forms.some((form) => bytes.includes(form));
  });
}

// Runs a tool (xdotool, …) in the test environment and gives its standard output.
export function runTool(command, args) {
  return new Promise((resolve, reject) => {
    execFile(command, args, { env: testEnvironment(), timeout: 15_000 }, (error, stdout, stderr) =>
      error ? reject(new Error(`${command} ${args.join(' ')}: ${error.message} ${stderr}`)) : resolve(stdout),
    );
  });
}

// X windows of the app that are on screen (the main window, and a dialog while one is open); of
// the app process `pid` only, when given.
export async function visibleWindows(pid) {
  const which = pid === undefined ? ['--class', 'voltwise'] : ['--pid', String(pid)];
  const found = await runTool('xdotool', ['search', '--onlyvisible', ...which]).catch(() => '');
  return found.trim().split('\n').filter(Boolean);
}

// Waits until `count` app windows are on screen and gives their X window ids.
export function waitForVisibleWindows(count) {
  return waitUntil(`${count} visible app windows`, async () => {
    const windows = await visibleWindows();
    return windows.length === count && windows;
  });
}

// ---- WebDriver -------------------------------------------------------------------------------

// Installed once in the page: sends test calls on the host channel with ids far above the page's
// own, passes the page's answers on to it, and counts every answer, so a second answer to one id
// shows up in answerCounts().
export const PROBE = `if (!window.__probe) {
    const pageReply = window.__voltwiseReply;
    const probe = { nextId: 1000000, waiting: new Map(), answers: {} };
    probe.call = (name, args) => new Promise((resolve) => {
      const id = probe.nextId++;
      probe.waiting.set(id, (reply) => resolve({ ok: reply.ok, value: reply.value }));
      window.postMessage({ voltwiseCall: JSON.stringify({ id, name, args }) }, location.origin);
    });
    window.__voltwiseReply = (reply) => {
      probe.answers[reply.id] = (probe.answers[reply.id] || 0) + 1;
      const waiter = probe.waiting.get(reply.id);
      if (waiter) { probe.waiting.delete(reply.id); waiter(reply); return; }
      if (pageReply) pageReply(reply);
    };
    window.__probe = probe;
  }`;

export const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(REQUEST_TIME_LIMIT_MS),
  });
  const answer = await response.json();
  if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
  return answer.value;
}

export class Session {
  // Starts WebKitWebDriver and the app, and waits until the app's page has loaded.
  //   scenario: the fake arduino-cli's scenario (see tools/fake-arduino-cli/arduino-cli)
  //   env: more environment for the app
  //   binary: the program to start (a copy of the test build elsewhere, say)
  //   relayUrl: the chat relay the app talks to (see startStandInRelay) instead of its built-in one
  static async start({ scenario = {}, env = {}, binary = options.app, relayUrl } = {}) {
    const port = await freePort();
    const driverEnv = testEnvironment({
      FAKE_ARDUINO_CLI_SCENARIO: JSON.stringify(scenario),
      ...(relayUrl && { VOLTWISE_TEST_RELAY_URL: relayUrl }),
      ...env,
    });
    // The app's output comes through the driver's: shown as it comes, and kept for the case.
    const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
      env: driverEnv,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    children.push(driver);
    let output = '';
    for (const [stream, shown] of [[driver.stdout, process.stdout], [driver.stderr, process.stderr]]) {
      stream.on('data', (chunk) => {
        output += chunk;
        shown.write(chunk);
      });
    }
    const base = `http://127.0.0.1:${port}`;
    await waitUntil('WebKitWebDriver to answer', async () => (await fetch(`${base}/status`)).ok);
    const created = await request(base, 'POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
    });
    const session = new Session(base, created.sessionId, () => output);
    await session.command('POST', '/timeouts', { script: 60_000 });
    await waitUntil('the page to load', () =>
      session.script('return document.readyState === "complete" && location.href.startsWith("voltwise://app/")'),
    );
    return session;
  }

  constructor(base, id, output) {
    this.base = base;
    this.id = id;
    this.readOutput = output;
  }

  // What the app (and the driver) have printed so far.
  get output() {
    return this.readOutput();
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  // Runs `source` as a function body in the page and gives what it returns.
  script(source, ...args) {
    return this.command('POST', '/execute/sync', { script: source, args });
  }

  // Runs `body` as an async function in the page, with `args` and `call(name, args)` from the
  // probe; a failure comes back as {error: text}.
  evaluate(body, ...args) {
    return this.command('POST', '/execute/async', {
      script: `${PROBE} const done = arguments[arguments.length - 1]; const call = window.__probe.call;
        (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(done, (e) => done({ error: String(e) }));`,
      args,
    });
  }

  // Posts {id, name, args} on the host channel and gives the host's {ok, value}.
  call(name, args = {}) {
    return this.command('POST', '/execute/async', {
      script: `${PROBE} const [name, args, done] = arguments; window.__probe.call(name, args).then(done);`,
      args: [name, args],
    });
  }

  // How often each probe call was answered, by id.
  answerCounts() {
    return this.script('return window.__probe ? window.__probe.answers : {}');
  }

  // Waits until the page holds an element for the CSS selector and gives its WebDriver id.
  async find(selector) {
    const found = await waitUntil(`an element ${selector}`, async () => {
      const elements = await this.command('POST', '/elements', { using: 'css selector', value: selector });
      return elements[0];
    });
    return found[ELEMENT];
  }

  async click(selector) {
    await this.command('POST', `/element/${await this.find(selector)}/click`, {});
  }

  // Types into the element as the keyboard would.
  async type(selector, text) {
    await this.command('POST', `/element/${await this.find(selector)}/value`, { text });
  }

  async text(selector) {
    return this.command('GET', `/element/${await this.find(selector)}/text`);
  }

  // Waits until the element's visible text matches (a RegExp) or equals (a string) `expected`.
  waitForText(selector, expected) {
    const matches = (text) => (expected instanceof RegExp ? expected.test(text) : text === expected);
    return waitUntil(`${selector} to read ${expected}`, async () => {
      const text = await this.text(selector);
      return matches(text) ? text : false;
    });
  }

  // Presses the mouse button over the element's centre and holds it down until release(). Moved
  // to by the page's own coordinates: WebKitWebDriver takes no SVG element as an origin.
  async holdDown(selector) {
    await this.find(selector);
    const [x, y] = await this.script(
      `const box = document.querySelector(arguments[0]).getBoundingClientRect();
       return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)];`,
      selector,
    );
    await this.pointer({ type: 'pointerMove', duration: 0, origin: 'viewport', x, y }, { type: 'pointerDown', button: 0 });
  }

  release() {
    return this.pointer({ type: 'pointerUp', button: 0 });
  }

  pointer(...actions) {
    return this.command('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  // Saves a PNG of the page as the window shows it.
  // The app's window as it is on screen, once the page has drawn its latest state. Not WebDriver's
  // screenshot: it waits for a presentation update that WebKit's drawing without compositing (the
  // app's setting) stops reporting once the code editor has been shown.
  async screenshot(file) {
    await this.evaluate('await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));');
    const [window] = await waitForVisibleWindows(1);
    await runTool('import', ['-window', window, file]);
  }

  async end() {
    await this.command('DELETE', '').catch(() => {});
  }
}

export async function expectEachAnsweredOnce(session) {
  for (const [id, count] of Object.entries(await session.answerCounts())) {
    if (count !== 1) throw new Error(`call ${id} answered ${count} times`);
  }
}

// ---- main ------------------------------------------------------------------------------------

// Runs the case named on the command line, then ends everything it started and sets the exit code.
// A file whose cases need longer (a real compiler) gives its own time limit.
export async function runCase(cases, { timeLimitMs = CASE_TIME_LIMIT_MS } = {}) {
  const caseName = positionals[0];
  if (!cases[caseName] || !options.app || !options['fake-cli'] || !options['relay-url']) {
    console.error(`usage: node <file> <${Object.keys(cases).join('|')}> --app FILE --fake-cli DIR --relay-url URL`);
    endEverything();
    process.exit(2);
  }
  statSync(options.app);
  const limit = setTimeout(() => {
    console.error(`${caseName}: no result after ${timeLimitMs} ms`);
    endEverything();
    process.exit(1);
  }, timeLimitMs);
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
}
