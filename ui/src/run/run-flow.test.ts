import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { type Core, type Help, loadCore, loadHelp } from '../core';
import {
  type CompiledSketch,
  type PortInfo,
  type RunRequest,
  type SerialEvent,
  setToolchainAdapter,
  type ToolchainPort,
  webPreviewToolchain,
} from '../ports/toolchain';
import { setStorageAdapter } from '../store';
import { loadingHelp } from '../../test-support/loading-help';
import { MemoryStorage } from '../../test-support/memory-storage';
import { en, runHint, zh } from '../strings';
import { WorkspaceModel } from '../workspace/model';
import type { SimulationReport } from '../simulator/simulation';
import { RUN_TIME_LIMIT_MS, RunFlow, SIMULATED_BOARD } from './run-flow';
import { followSerialOutput } from './serial-flow';

const mega: PortInfo = {
  address: '/dev/ttyACM0',
  label: 'Arduino Mega or Mega 2560 — /dev/ttyACM0',
  board: 'Arduino Mega or Mega 2560',
  fqbn: 'arduino:avr:mega',
};
const bare = (address: string): PortInfo => ({ address, label: address, board: null, fqbn: null });

/** The simulated board as the run flow starts it, held by the test: what it was told, and its reports. */
interface HeldSimulation {
  image: string;
  report(report: SimulationReport): void;
  inputs: [number, boolean | null][];
  analog: [number, number][];
  stopped: boolean;
}
const simulator = vi.hoisted(() => ({ started: [] as HeldSimulation[] }));
vi.mock('../simulator/simulation', () => ({
  startSimulation(image: string, hear: (report: SimulationReport) => void) {
    const held: HeldSimulation = { image, report: hear, inputs: [], analog: [], stopped: false };
    simulator.started.push(held);
    return {
      setInput: (pin: number, level: boolean | null) => held.inputs.push([pin, level]),
      setAnalog: (pin: number, share: number) => held.analog.push([pin, share]),
      stop: () => (held.stopped = true),
    };
  },
}));

/** A host whose answers the test hands out one at a time. */
class ScriptedHost implements ToolchainPort {
  readonly available = true;
  portLists: (PortInfo[] | Error)[] = [];
  listCalls = 0;
  readonly requests: RunRequest[] = [];
  readonly compiles: RunRequest[] = [];
  private answers: { resolve(value: unknown): void; reject(error: unknown): void }[] = [];
  readonly serialListeners = new Set<(event: SerialEvent) => void>();

  listPorts(): Promise<PortInfo[]> {
    this.listCalls++;
    const next = this.portLists.shift() ?? [];
    return next instanceof Error ? Promise.reject(next) : Promise.resolve(next);
  }

  run(request: RunRequest): Promise<string> {
    this.requests.push(request);
    return new Promise((resolve, reject) => this.answers.push({ resolve, reject }));
  }

  compile(request: RunRequest): Promise<CompiledSketch> {
    this.compiles.push(request);
    return new Promise((resolve, reject) => this.answers.push({ resolve, reject }));
  }

  watchSerial(listener: (event: SerialEvent) => void) {
    this.serialListeners.add(listener);
    return () => this.serialListeners.delete(listener);
  }

  /** The board's serial line as the host would tell it. */
  serial(event: SerialEvent) {
    for (const listener of this.serialListeners) listener(event);
  }

  answer(value: string | CompiledSketch) {
    this.answers.shift()!.resolve(value);
  }

  fail(error: unknown) {
    this.answers.shift()!.reject(error);
  }
}

let core: Core;
let help: Help;
let host: ScriptedHost;

beforeAll(async () => {
  [core, help] = await Promise.all([loadCore(), loadHelp()]);
});

beforeEach(() => {
  simulator.started.length = 0;
  setStorageAdapter(new MemoryStorage());
  host = new ScriptedHost();
  setToolchainAdapter(host);
});

afterEach(() => {
  vi.useRealTimers();
});

function start(state: Partial<WorkspaceModel['state']> = {}, checks: Help | Promise<Help> = help) {
  const model = new WorkspaceModel(core, checks);
  const flow = new RunFlow(model);
  const turns: [string, string][] = [];
  model.installFlows({
    ...flow.flows(),
    sendTurn: (prompt, shown) => {
      turns.push([prompt, shown]);
    },
  });
  model.set(state);
  const opening = model.state.chatBubbles.length;
  // The bubbles the run flow added after the opening ones.
  const said = () => model.state.chatBubbles.slice(opening);
  return { model, flow, turns, said };
}

/** Runs the microtasks a settled host answer queues, without moving the fake clock. */
const settle = () => vi.advanceTimersByTimeAsync(0);

describe('refreshPorts', () => {
  it('tells the child about one port, stays quiet or reminds about none', async () => {
    const { model, flow, said } = start();
    host.portLists = [[mega], [], []];
    expect(await flow.refreshPorts(false)).toEqual([mega]);
    expect(model.state.selectedPort).toBe(mega.address);
    await flow.refreshPorts(false);
    await flow.refreshPorts(true);
    expect(said()).toEqual([
      { role: 'ai', text: `✅ Found your board on ${mega.label}.` },
      { role: 'ai', text: en.noPorts },
    ]);
    expect(model.state).toMatchObject({ ports: [], selectedPort: SIMULATED_BOARD, awaitingPortChoice: false });
  });

  it('posts the numbered list with the recognised board marked and chosen', async () => {
    const { model, flow, said } = start();
    host.portLists = [[bare('/dev/ttyS0'), mega]];
    await flow.refreshPorts();
    expect(said().map((b) => b.text)).toEqual([
      'I found these ports — reply with a number to pick the one your board is on:\n' +
        '1) /dev/ttyS0\n' +
        `2) ${mega.label} ✓  ← using this`,
    ]);
    expect(model.state).toMatchObject({ selectedPort: mega.address, awaitingPortChoice: true });
  });

  it('changes nothing when listing fails', async () => {
    const { model, flow, said } = start({ ports: [mega], selectedPort: mega.address });
    host.portLists = [new Error('worker gone')];
    expect(await flow.refreshPorts(true)).toEqual([]);
    expect(model.state.ports).toEqual([mega]);
    expect(said()).toEqual([]);
  });

  it('replaces the child’s earlier pick with the automatic choice', async () => {
    const ports = [mega, bare('/dev/ttyS0'), bare('/dev/ttyUSB1')];
    const { model, flow } = start();
    host.portLists = [ports, ports];
    await flow.refreshPorts();
    model.set({ inputText: '3' });
    flow.submitChatInput();
    expect(model.state.selectedPort).toBe('/dev/ttyUSB1');
    await flow.refreshPorts();
    expect(model.state).toMatchObject({ selectedPort: mega.address, awaitingPortChoice: true });
  });
});

describe('submitChatInput', () => {
  const three = [mega, bare('/dev/ttyS0'), bare('/dev/ttyUSB1')];

  it.each([
    { typed: '0', waiting: true },
    { typed: '4', waiting: true },
    { typed: '2x', waiting: true },
    { typed: '2', waiting: false },
  ])('sends "$typed" to the tutor (list waiting: $waiting)', ({ typed, waiting }) => {
    const { model, flow, turns, said } = start({ ports: three, awaitingPortChoice: waiting });
    model.set({ inputText: ` ${typed} ` });
    flow.submitChatInput();
    expect(turns).toEqual([[typed, typed]]);
    expect(said()).toEqual([]);
    expect(model.state).toMatchObject({ inputText: '', awaitingPortChoice: waiting, selectedPort: '' });
  });

  it('picks the typed port without a tutor turn', () => {
    const { model, flow, turns, said } = start({ ports: three, awaitingPortChoice: true, lang: 'zh' });
    model.set({ inputText: '2' });
    flow.submitChatInput();
    expect(turns).toEqual([]);
    expect(said()).toEqual([
      { role: 'user', text: '2' },
      { role: 'ai', text: '好,用 /dev/ttyS0。' },
    ]);
    expect(model.state).toMatchObject({ inputText: '', selectedPort: '/dev/ttyS0', awaitingPortChoice: false });
  });

  it.each([
    { why: 'blank', state: { inputText: '   ' } },
    { why: 'tutor busy', state: { inputText: 'hi', tutorBusy: true } },
    { why: 'run in progress', state: { inputText: 'hi', runInProgress: true } },
  ])('keeps the box and does nothing when $why', ({ state }) => {
    const { model, flow, turns } = start(state);
    flow.submitChatInput();
    expect(turns).toEqual([]);
    expect(model.state.inputText).toBe(state.inputText);
  });
});

describe('runCurrentSketch', () => {
  it('in the web preview shows the two-line notice and never reaches a toolchain', async () => {
    const listPorts = vi.spyOn(webPreviewToolchain, 'listPorts');
    const run = vi.spyOn(webPreviewToolchain, 'run');
    setToolchainAdapter(webPreviewToolchain);
    const { model, flow, said } = start();
    await flow.runCurrentSketch();
    expect(model.state.consoleText).toBe(
      '⚠️ Web preview: compiling and flashing only work in the desktop app.\n' +
        'Open the desktop app, then ▶ Run will really compile and upload to the board.',
    );
    expect(said()).toEqual([{ role: 'system', text: en.webPreviewMsg }]);
    expect(listPorts).not.toHaveBeenCalled();
    expect(run).not.toHaveBeenCalled();
  });

  it('with no board plugged in, or the simulated board chosen, tells an ESP32 sketch it needs a real board', async () => {
    for (const state of [{}, { ports: [mega], selectedPort: SIMULATED_BOARD }]) {
      const { model, flow, said } = start({ consoleText: 'last run', ...state });
      model.switchBoard('esp32');
      const seen: boolean[] = [];
      model.subscribe(() => seen.push(model.state.runInProgress));
      await flow.runCurrentSketch();
      expect(said().at(-1)).toEqual({ role: 'ai', text: en.needsRealBoard('ESP32 Dev Module') });
      expect(seen).not.toContain(true);
      expect([...host.requests, ...host.compiles]).toEqual([]);
    }
  });

  it('lists the ports first and runs at once on the automatic choice of two', async () => {
    vi.useFakeTimers();
    const { model, flow, said } = start();
    host.portLists = [[mega, bare('/dev/ttyS0')]];
    const running = flow.runCurrentSketch();
    await settle();
    expect(said().map((b) => b.text)).toEqual([
      `${en.portsHeader}\n1) ${mega.label} ✓  ${en.portAutoTag}\n2) /dev/ttyS0`,
      en.compiling,
    ]);
    expect(model.state).toMatchObject({ runInProgress: true, consoleText: '⏳…', awaitingPortChoice: true });
    expect(host.requests).toEqual([
      { code: model.state.code, fqbn: 'arduino:avr:mega', core: 'arduino:avr', coreIndexUrl: null, port: mega.address },
    ]);
    host.answer('▶ Compiling…\n✅ Compiled\n');
    await running;
    expect(model.state).toMatchObject({ runInProgress: false, consoleText: '▶ Compiling…\n✅ Compiled\n' });
    expect(said().at(-1)).toEqual({ role: 'ai', text: en.done });
  });

  it('sends the editor’s code, the board’s core and index address, and the chosen port', async () => {
    const { model, flow } = start({ boardId: 'esp32', code: 'void setup(){}', ports: [mega], selectedPort: '' });
    const running = flow.runCurrentSketch();
    const board = core.boardById('esp32');
    expect(host.requests).toEqual([
      { code: 'void setup(){}', fqbn: board.fqbn, core: board.core, coreIndexUrl: board.coreIndexUrl, port: null },
    ]);
    expect(board.coreIndexUrl).toMatch(/^https:/);
    host.answer('ok');
    await running;
    expect(model.state.consoleText).toBe('ok');
  });

  it('ignores Run while a run is being prepared or in progress', async () => {
    vi.useFakeTimers();
    const { flow } = start();
    host.portLists = [[mega]];
    const first = flow.runCurrentSketch();
    await flow.runCurrentSketch(); // the ports are still being listed
    await settle();
    await flow.runCurrentSketch(); // the run is under way
    expect(host.listCalls).toBe(1);
    expect(host.requests).toHaveLength(1);
    host.answer('');
    await first;
    void flow.runCurrentSketch();
    expect(host.requests).toHaveLength(2);
  });

  it('counts seconds and moves the hint on every 15 s, staying on the last from 45 s', async () => {
    vi.useFakeTimers();
    const { model, flow } = start({ ports: [mega], selectedPort: mega.address, lang: 'zh' });
    void flow.runCurrentSketch();
    const hintAfter = async (seconds: number) => {
      await vi.advanceTimersByTimeAsync(seconds * 1000 - model.state.elapsedSeconds * 1000);
      expect(model.state.elapsedSeconds).toBe(seconds);
      return runHint(zh, model.state.elapsedSeconds);
    };
    expect(await hintAfter(0)).toBe('编译并烧录中…');
    expect(await hintAfter(14)).toBe('编译并烧录中…');
    expect(await hintAfter(15)).toBe('还在忙,稍等一下 🙂');
    expect(await hintAfter(30)).toBe('正在发送到你的板子…');
    expect(await hintAfter(45)).toBe('有点慢 —— USB 线插好了吗?端口选对了吗?');
    expect(await hintAfter(200)).toBe('有点慢 —— USB 线插好了吗?端口选对了吗?');
  });

  it('gives up after four minutes and ignores the late answer', async () => {
    vi.useFakeTimers();
    const { model, flow, turns, said } = start({ ports: [mega], selectedPort: mega.address });
    const running = flow.runCurrentSketch();
    await vi.advanceTimersByTimeAsync(RUN_TIME_LIMIT_MS - 1);
    expect(model.state.runInProgress).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    await running;
    const timedOut = `⏱️ ${en.uiTimeout}`;
    expect(model.state).toMatchObject({ runInProgress: false, consoleText: timedOut });
    expect(said().at(-1)).toEqual({ role: 'ai', text: en.uiTimeout });
    host.answer('late log');
    await vi.advanceTimersByTimeAsync(5000);
    expect(model.state).toMatchObject({ consoleText: timedOut, elapsedSeconds: 240 });
    expect(turns).toEqual([]);
  });

  it.each([
    { what: 'host text', failure: 'Compile failed', text: 'Compile failed' },
    { what: 'an Error', failure: new Error('boom'), text: 'boom' },
    { what: 'anything else', failure: { code: 7 }, text: '{"code":7}' },
  ])('after a failure ($what) shows it and asks the tutor to explain', async ({ failure, text }) => {
    const { model, flow, turns, said } = start({ ports: [mega], selectedPort: mega.address });
    const runStates: boolean[] = [];
    model.installFlows({
      sendTurn: (prompt, shown) => {
        runStates.push(model.state.runInProgress);
        turns.push([prompt, shown]);
      },
    });
    const running = flow.runCurrentSketch();
    host.fail(failure);
    await running;
    expect(model.state).toMatchObject({ runInProgress: false, consoleText: `❌ ${text}` });
    expect(said().at(-1)).toEqual({ role: 'ai', text: en.fail });
    expect(turns).toEqual([[en.explainErr(text), 'What went wrong?']]);
    // The explain turn starts before the run ends, so a waiting greeting cannot take its place.
    expect(runStates).toEqual([true]);
  });

  it('explains a compile error in the console at once, for the code that was run', async () => {
    const code = 'void setup() {\n  pinMode(13, OUTPUT)\n}\n';
    const failure =
      '▶ Compiling…\n/tmp/run/voltwise_sketch/voltwise_sketch.ino:3:1: error: expected \u2018;\u2019 before \u2018}\u2019 token\n' +
      '\n❌ Compile failed — check the line above.';
    const { model, flow, turns } = start({ ports: [mega], selectedPort: mega.address, code, lang: 'zh' });
    let helpAtTurn = '';
    model.installFlows({
      sendTurn: (prompt, shown) => {
        helpAtTurn = model.state.consoleHelp;
        turns.push([prompt, shown]);
      },
    });
    const running = flow.runCurrentSketch();
    model.set({ code: 'changed while it ran' });
    host.fail(failure);
    await running;
    const help = '第 2 行:末尾少了一个 ;。每条指令最后都要有分号 ;';
    expect(model.state).toMatchObject({ consoleText: `❌ ${failure}`, consoleHelp: help });
    // The tutor's turn starts with the explanation already there, so its prompt carries it.
    expect(helpAtTurn).toBe(help);
    expect(model.appChecks).toContain(help);
    // The next run's text drops the old explanation.
    model.set({ consoleText: '⏳…' });
    expect(model.state.consoleHelp).toBe('');
  });

  it('leaves the console without an explanation for a run text it does not know', async () => {
    const { model, flow } = start({ ports: [mega], selectedPort: mega.address });
    const running = flow.runCurrentSketch();
    host.fail('something nobody has seen before');
    await running;
    expect(model.state.consoleHelp).toBe('');
  });

  it('tells the code’s pin mismatch once in the chat and runs all the same', async () => {
    setToolchainAdapter(webPreviewToolchain);
    const { model, flow, said } = start({ code: 'void loop() { digitalWrite(9, HIGH); }' });
    model.openLesson(1); // the button circuit: the LED on pin 8
    model.set({ code: 'void loop() { digitalWrite(9, HIGH); }' });
    const before = said().length;
    await flow.runCurrentSketch();
    await flow.runCurrentSketch();
    const hint = 'Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8.';
    expect(said().slice(before)).toEqual([
      { role: 'ai', text: `${en.pinHintsOnRun}\n${hint}` },
      { role: 'system', text: en.webPreviewMsg },
      { role: 'system', text: en.webPreviewMsg },
    ]);
    // Fixed, then broken again: told again.
    model.set({ code: 'void loop() { digitalWrite(8, HIGH); }' });
    await flow.runCurrentSketch();
    model.set({ code: 'void loop() { digitalWrite(9, HIGH); }' });
    await flow.runCurrentSketch();
    expect(said().filter((b) => b.text.startsWith(en.pinHintsOnRun))).toHaveLength(2);
  });

  describe('before the offline checks have loaded', () => {
    it('waits for them to explain a run that has ended, and asks the tutor only then', async () => {
      vi.useFakeTimers();
      const loading = loadingHelp();
      const code = 'void setup() {\n  pinMode(13, OUTPUT)\n}\n';
      const { model, flow, turns } = start({ ports: [mega], selectedPort: mega.address, code }, loading.help);
      const failure = "sketch.ino:3:1: error: expected ';' before '}' token";
      const running = flow.runCurrentSketch();
      host.fail(failure);
      await settle();
      expect(model.state).toMatchObject({ runInProgress: true, consoleText: '⏳…' });
      expect(turns).toEqual([]);
      loading.arrive(help);
      await running;
      expect(model.state).toMatchObject({
        runInProgress: false,
        consoleText: `❌ ${failure}`,
        consoleHelp: 'Line 2: a ; is missing at the end. Every instruction ends with a semicolon ;',
      });
      expect(turns).toHaveLength(1);
    });

    it('tells the pin mismatch of a Run once they have, without holding the run', async () => {
      setToolchainAdapter(webPreviewToolchain);
      const loading = loadingHelp();
      const { model, flow, said } = start({}, loading.help);
      model.openLesson(1); // the button circuit: the LED on pin 8
      model.set({ code: 'void loop() { digitalWrite(9, HIGH); }' });
      const before = said().length;
      await flow.runCurrentSketch();
      expect(said().slice(before)).toEqual([{ role: 'system', text: en.webPreviewMsg }]);
      loading.arrive(help);
      await model.help;
      await flow.runCurrentSketch();
      const hint = 'Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8.';
      expect(said().slice(before)).toEqual([
        { role: 'system', text: en.webPreviewMsg },
        { role: 'ai', text: `${en.pinHintsOnRun}\n${hint}` },
        { role: 'system', text: en.webPreviewMsg },
      ]);
    });
  });
});

describe("the board's serial line", () => {
  it('follows the host into the feed, shows the Serial view once the port opens, and the console while a run goes', async () => {
    const { model, flow } = start({ ports: [mega], selectedPort: mega.address, consoleText: '✅ Flashed' });
    const stop = followSerialOutput(model);
    // A port that cannot be opened: the Serial view is there to say why, the console stays.
    host.serial({ kind: 'ended', reason: 'cannotOpen', detail: 'Permission denied (os error 13)' });
    expect(model.state).toMatchObject({ serialShown: true, outputView: 'console' });
    host.serial({ kind: 'opened', port: mega.address, speed: 115200 });
    expect(model.state).toMatchObject({ serialShown: true, outputView: 'serial' });
    host.serial({ kind: 'lines', lines: ['512', 'light:3'], missed: 0 });
    host.serial({ kind: 'lines', lines: ['4'], missed: 7 });
    host.serial({ kind: 'ended', reason: 'newUpload', detail: '' });
    expect(model.serial.shown).toEqual([
      { kind: 'note', note: { kind: 'ended', reason: 'cannotOpen', detail: 'Permission denied (os error 13)' } },
      { kind: 'note', note: { kind: 'opened', port: mega.address, speed: 115200 } },
      { kind: 'line', text: '512', reading: 1 },
      { kind: 'line', text: 'light:3', reading: 2 },
      { kind: 'note', note: { kind: 'missed', count: 7 } },
      { kind: 'line', text: '4', reading: 10 },
      { kind: 'note', note: { kind: 'ended', reason: 'newUpload', detail: '' } },
    ]);

    const running = flow.runCurrentSketch();
    expect(model.state.outputView).toBe('console');
    host.answer('✅ Flashed to the board 🎉\n');
    await running;
    expect(model.state.outputView).toBe('console');

    stop();
    host.serial({ kind: 'lines', lines: ['after'], missed: 0 });
    expect(model.serial.recentLines).toEqual(['512', 'light:3', '4']);
  });
});

describe('the simulated board', () => {
  const compiled: CompiledSketch = { log: '▶ Compiling…\n✅ Compiled\n', image: ':00000001FF\n' };

  /** Lesson 4 (the night light) running on the simulated board, started with no port. */
  async function simulating() {
    vi.useFakeTimers();
    const started = start();
    started.model.openLesson(3);
    const running = started.flow.runCurrentSketch();
    await settle();
    host.answer(compiled);
    await running;
    return { ...started, held: simulator.started.at(-1)! };
  }

  it('runs the Mega sketch compiled by the host, shows it in the picture and feeds its serial lines to the views until Stop', async () => {
    const { model, flow, said, held } = await simulating();
    expect(host.compiles).toEqual([
      { code: model.state.code, fqbn: 'arduino:avr:mega', core: 'arduino:avr', coreIndexUrl: null, port: null },
    ]);
    expect(host.requests).toEqual([]);
    expect(said().slice(-2).map((b) => b.text)).toEqual([en.compilingForSimulator, en.simulatorRunning]);
    expect(model.state).toMatchObject({ tab: 'circuit', runInProgress: false, consoleText: compiled.log + en.simulatorConsole });
    expect(held.image).toBe(compiled.image);
    // The light sensor's slider starts half way.
    expect(held.analog).toEqual([[54, 0.5]]);

    const simulation = model.state.simulation!;
    simulation.reported([0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5]);
    expect(simulation.level(9)).toBe(0.5);
    held.report({ kind: 'serialOpened', speed: 9600 });
    held.report({ kind: 'serialLines', lines: ['512', '498'], missed: 0 });
    expect(model.state).toMatchObject({ serialShown: true, outputView: 'serial' });
    expect(model.serial.recentLines).toEqual(['512', '498']);

    flow.stopSimulation();
    expect(held.stopped).toBe(true);
    expect(model.state.simulation).toBeNull();
    expect(model.serial.shown).toEqual([
      { kind: 'note', note: { kind: 'opened', port: en.simulatorPortName, speed: 9600 } },
      { kind: 'line', text: '512', reading: 1 },
      { kind: 'line', text: '498', reading: 2 },
      { kind: 'note', note: { kind: 'ended', reason: 'simulationStopped', detail: '' } },
    ]);
  });

  it('passes on the buttons held and the sliders set', async () => {
    const { model, held } = await simulating();
    const simulation = model.state.simulation!;
    const button = { id: 'btn1', kind: 'pushbutton', pin: 2, activeHigh: false } as const;
    const sensorToGround = { id: 'ldr1', kind: 'photoresistor', pin: 55, activeHigh: false } as const;
    simulation.hold(button, true);
    simulation.hold(button, true);
    simulation.hold(button, false);
    simulation.slide(sensorToGround, 0.25);
    expect(held.inputs).toEqual([
      [2, false],
      [2, null],
    ]);
    expect(held.analog.at(-1)).toEqual([55, 0.75]);
    expect(simulation.slider(sensorToGround)).toBe(0.25);
    // A sensor the circuit gains while the board runs starts half way; one it has keeps its place.
    const knob = { id: 'pot1', kind: 'potentiometer', pin: 56, activeHigh: true } as const;
    simulation.addSensors([sensorToGround, knob]);
    expect(held.analog.slice(-2)).toEqual([
      [55, 0.75],
      [56, 0.5],
    ]);
  });

  it.each([
    ['an edit of the code', (model: WorkspaceModel) => model.set({ code: `${model.state.code}\n` })],
    ['another lesson', (model: WorkspaceModel) => model.openLesson(0)],
    ['another board', (model: WorkspaceModel) => model.switchBoard('esp32')],
  ])('stops at %s', async (_, change) => {
    const { model, held } = await simulating();
    model.set({ inputText: 'typing in the chat does not stop it' });
    expect(held.stopped).toBe(false);
    change(model);
    expect(held.stopped).toBe(true);
    expect(model.state.simulation).toBeNull();
  });

  it('stops before the next run, and when the program cannot be run', async () => {
    const { model, flow, said, held } = await simulating();
    const next = flow.runCurrentSketch();
    await settle();
    expect(held.stopped).toBe(true);
    host.answer(compiled);
    await next;
    const second = simulator.started.at(-1)!;
    second.report({ kind: 'failed', message: 'line 1 is not an Intel HEX record' });
    expect(second.stopped).toBe(true);
    expect(model.state.simulation).toBeNull();
    expect(said().at(-1)).toEqual({ role: 'ai', text: en.simulatorFailed('line 1 is not an Intel HEX record') });
  });

  it('reports a failed compile as a run does, and starts nothing', async () => {
    vi.useFakeTimers();
    const { model, flow, turns } = start();
    const running = flow.runCurrentSketch();
    await settle();
    host.fail(new Error('▶ Compiling…\nsketch.ino:3:1: error: boom\n\n❌ Compile failed — check the line above.'));
    await running;
    expect(model.state.consoleText).toMatch(/^❌ ▶ Compiling…\n.*boom/s);
    expect(turns).toHaveLength(1);
    expect(simulator.started).toEqual([]);
    expect(model.state.simulation).toBeNull();
  });
});
