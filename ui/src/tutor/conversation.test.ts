import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { type CircuitModel, type Core, type Help, loadCore, loadHelp } from '../core';
import {
  type AIGatewayPort,
  type ChatRequest,
  type ChatResult,
  setAIGateway,
  type ToolCall,
} from '../ports/ai-gateway';
import { type Course, listCourses, setStorageAdapter, storageKeys } from '../store';
import { loadingHelp } from '../../test-support/loading-help';
import { MemoryStorage } from '../../test-support/memory-storage';
import { en, zh } from '../strings';
import { TimeoutError } from '../time-limit';
import { WorkspaceModel } from '../workspace/model';
import { TURN_TIME_LIMIT_MS, TutorConversation } from './conversation';

const ledCircuit: CircuitModel = {
  schemaVersion: 1,
  parts: [
    { id: 'r1', kind: 'resistor', value: '220Ω' },
    { id: 'led1', kind: 'led', color: 'red' },
  ],
  nets: [
    { endpoints: [{ pin: 'DOUT' }, { part: 'r1', terminal: 'a' }] },
    { endpoints: [{ part: 'r1', terminal: 'b' }, { part: 'led1', terminal: 'anode' }] },
    { endpoints: [{ part: 'led1', terminal: 'cathode' }, { pin: 'GND' }] },
  ],
};
const brokenArgs = { parts: [{ id: 'x', kind: 'laser' }], nets: [] };

/** A relay the test answers by hand: every call waits until the test resolves or fails it. */
class ScriptedRelay implements AIGatewayPort {
  readonly calls: {
    request: ChatRequest;
    progress(text: string): void;
    resolve(result: ChatResult): void;
    reject(error: unknown): void;
  }[] = [];

  streamChat(request: ChatRequest, progress: (text: string) => void): Promise<ChatResult> {
    return new Promise((resolve, reject) =>
      this.calls.push({ request: structuredClone(request), progress, resolve, reject }),
    );
  }

  get last() {
    return this.calls.at(-1)!;
  }

  /** Streams `text` in two pieces, ends the call with it and the tool calls, and lets it settle. */
  async answer(text: string, toolCalls: ToolCall[] = []) {
    const call = this.last;
    if (text) {
      call.progress(text.slice(0, 1));
      call.progress(text);
    }
    call.resolve({ text, toolCalls });
    await settle();
  }

  async fail(error: unknown) {
    this.last.reject(error);
    await settle();
  }
}

const settle = () => vi.advanceTimersByTimeAsync(0);
const tool = (name: string, args: Record<string, unknown> = {}): ToolCall => ({ name, args });

let core: Core;
let help: Help;
let stored: MemoryStorage;
let relay: ScriptedRelay;
let runs: number;

beforeAll(async () => {
  [core, help] = await Promise.all([loadCore(), loadHelp()]);
});
beforeEach(() => {
  vi.useFakeTimers();
  stored = new MemoryStorage();
  setStorageAdapter(stored);
  relay = new ScriptedRelay();
  setAIGateway(relay);
  runs = 0;
});
afterEach(() => {
  vi.useRealTimers();
});

function start(values: Record<string, string> = {}, checks: Help | Promise<Help> = help) {
  for (const [key, value] of Object.entries(values)) stored.setItem(key, value);
  const ws = new WorkspaceModel(core, checks);
  const tutor = new TutorConversation(ws);
  ws.installFlows({ ...tutor.flows(), runCurrentSketch: () => void runs++ });
  const bubbles = () => ws.state.chatBubbles.slice(opening);
  const opening = ws.state.chatBubbles.length;
  return { ws, tutor, bubbles };
}

const mia = JSON.stringify({ name: 'Mia', age: 9, createdAt: '2025-03-01T09:30:00.000Z' });

describe('a tutor turn', () => {
  it('streams the reply into one bubble and records both sides of the turn', async () => {
    const { ws, tutor, bubbles } = start();
    ws.flows.sendTurn('What is a resistor?', 'What is a resistor?');
    expect(ws.state).toMatchObject({ tutorBusy: true, thinkingShown: true });
    expect(relay.last.request.tools!.map((t) => t.name)).toEqual(core.tutorTools().map((t) => t.name));
    expect(relay.last.request.messages).toEqual([{ role: 'user', content: 'What is a resistor?' }]);

    relay.last.progress('It ');
    expect(ws.state.thinkingShown).toBe(false);
    relay.last.progress('It slows');
    ws.flows.sendTurn('ignored while busy', 'ignored while busy');
    expect(relay.calls).toHaveLength(1);
    relay.last.resolve({ text: 'It slows the current.', toolCalls: [] });
    await settle();

    expect(bubbles()).toEqual([
      { role: 'user', text: 'What is a resistor?' },
      { role: 'ai', text: 'It slows', md: true },
    ]);
    expect(ws.state).toMatchObject({ tutorBusy: false, thinkingShown: false });
    expect(tutor.messages).toEqual([
      { role: 'user', content: 'What is a resistor?' },
      { role: 'assistant', content: 'It slows the current.' },
    ]);
  });

  it('shows a reply that arrived without progress once it is complete', async () => {
    const { ws, bubbles } = start();
    ws.flows.sendTurn('hi', 'hi');
    relay.last.resolve({ text: 'Hello!', toolCalls: [] });
    await settle();
    expect(bubbles().at(-1)).toEqual({ role: 'ai', text: 'Hello!', md: true });
  });

  it('shows no tutor bubble for a reply that only calls tools, and still records it', async () => {
    const { ws, tutor, bubbles } = start();
    ws.flows.sendTurn('Give me code', 'Give me code');
    await relay.answer('', [tool('setCode', { source: 'void setup() {}\n' }), tool('mystery'), tool('switchTab', { tab: 'circuit' })]);
    expect(bubbles()).toEqual([
      { role: 'user', text: 'Give me code' },
      { role: 'system', text: en.codeApplied },
    ]);
    expect(ws.state).toMatchObject({ code: 'void setup() {}\n', tab: 'circuit' });
    expect(tutor.messages.at(-1)).toEqual({ role: 'assistant', content: '' });
  });

  it('replaces a partial reply with the failure and forgets the failed prompt', async () => {
    const { ws, tutor, bubbles } = start();
    ws.flows.sendTurn('first', 'first');
    await relay.answer('One.');
    ws.flows.sendTurn('second', 'second');
    relay.last.progress('Half a rep');
    await relay.fail(new Error('The AI provider is down.'));
    expect(bubbles().slice(2)).toEqual([
      { role: 'user', text: 'second' },
      { role: 'ai', text: en.aiError('The AI provider is down.') },
    ]);
    expect(tutor.messages).toHaveLength(2);

    ws.flows.sendTurn('third', 'third');
    expect(relay.last.request.messages.map((m) => m.content)).toEqual(['first', 'One.', 'third']);
  });

  it('times out after 240 s and ignores what the abandoned call says later', async () => {
    const { ws, tutor, bubbles } = start();
    ws.flows.sendTurn('slow?', 'slow?');
    const abandoned = relay.last;
    abandoned.progress('Thinking ab');
    await vi.advanceTimersByTimeAsync(TURN_TIME_LIMIT_MS - 1);
    expect(ws.state.tutorBusy).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(bubbles().at(-1)).toEqual({ role: 'ai', text: en.aiTimeout });
    expect(ws.state.tutorBusy).toBe(false);

    abandoned.progress('Thinking about it, here is a run');
    abandoned.resolve({ text: 'late', toolCalls: [tool('run'), tool('setCode', { source: 'x' })] });
    await settle();
    expect(bubbles().at(-1)).toEqual({ role: 'ai', text: en.aiTimeout });
    expect(ws.state.pendingConfirm).toBeNull();
    expect(tutor.messages).toEqual([]);
  });

  it('tells the relay client giving up as a time-out too', async () => {
    const { ws, bubbles } = start();
    ws.flows.sendTurn('x', 'x');
    await relay.fail(new TimeoutError('The chat relay took too long to answer.'));
    expect(bubbles().at(-1)).toEqual({ role: 'ai', text: en.aiTimeout });
  });

  it('drops a turn still in flight when the chat is reset', async () => {
    const { ws, tutor } = start();
    ws.flows.sendTurn('x', 'x');
    relay.last.progress('Hal');
    ws.switchLanguage('zh');
    expect(ws.state.tutorBusy).toBe(false);
    const reset = ws.state.chatBubbles;
    relay.last.progress('Hallo');
    await relay.answer('Hallo', [tool('setCode', { source: 'x' })]);
    expect(ws.state.chatBubbles).toBe(reset);
    expect(tutor.messages).toEqual([]);
  });

  it('asks for the name without a profile, and names the child after setChildInfo', async () => {
    const { ws, bubbles } = start();
    ws.flows.sendTurn("I'm Mia, 9", "I'm Mia, 9");
    expect(relay.last.request.system).toMatch(/^You are a kid's Arduino tutor but you don't know their name/);
    await relay.answer('Hi Mia!', [tool('setChildInfo', { name: '  Mia ', age: 9.7 })]);
    expect(bubbles().at(-1)).toEqual({ role: 'system', text: en.welcomeNamed('Mia') });
    expect(JSON.parse(stored.getItem(storageKeys.childProfile)!)).toMatchObject({ name: 'Mia', age: 9 });
    expect(ws.state.childProfile?.name).toBe('Mia');

    ws.flows.sendTurn('next', 'next');
    expect(relay.last.request.system).toMatch(/^You are Mia's Arduino tutor\. Mia is 9\. /);
  });

  it('sent before the offline checks have loaded, waits for them and carries them', async () => {
    const loading = loadingHelp();
    const { ws, bubbles } = start({}, loading.help);
    ws.openLesson(1); // the button circuit: the LED on pin 8
    ws.set({ code: 'void loop() { digitalWrite(9, HIGH); }' });
    ws.flows.sendTurn('why is it dark?', 'why is it dark?');
    await settle();
    expect(relay.calls).toEqual([]);
    expect(bubbles().at(-1)).toEqual({ role: 'user', text: 'why is it dark?' });
    loading.arrive(help);
    await settle();
    expect(relay.last.request.system).toContain(
      '\n- Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8.',
    );
    expect(relay.last.request.messages).toEqual([{ role: 'user', content: 'why is it dark?' }]);
  });

  it('dropped while it waits for the offline checks, is never sent', async () => {
    const loading = loadingHelp();
    const { ws, tutor } = start({}, loading.help);
    ws.flows.sendTurn('hi', 'hi');
    ws.switchLanguage('zh');
    loading.arrive(help);
    await settle();
    expect(relay.calls).toEqual([]);
    expect(tutor.messages).toEqual([]);
    expect(ws.state.tutorBusy).toBe(false);
  });

  it("shows the tutor the board's last lines once some have come, and nothing of them before", async () => {
    const { ws } = start({ [storageKeys.childProfile]: mia });
    ws.flows.sendTurn('hi', 'hi');
    const without = relay.last.request.system;
    expect(without).not.toContain('[Serial monitor]');
    await relay.answer('Hi!');

    ws.serial.linesArrived(Array.from({ length: 25 }, (_, i) => `light:${i}`));
    ws.flows.sendTurn('why does it print 0?', 'why does it print 0?');
    expect(relay.last.request.system).toContain('\n```\nlight:5\nlight:6\n');
    expect(relay.last.request.system).toContain('light:24\n```\n');
    const [before, section] = relay.last.request.system.split('\n\n[Serial monitor]');
    expect(before + section.slice(section.indexOf('```\nLoadable courses') + 3)).toBe(without);
  });

  it('speaks Chinese in the prompt and the failure after a language switch', async () => {
    const { ws } = start({ [storageKeys.childProfile]: mia });
    ws.switchLanguage('zh');
    ws.flows.sendTurn('你好', '你好');
    expect(relay.last.request.system).toMatch(/用中文回答。$/);
    await relay.fail(new Error('HTTP 502'));
    expect(ws.state.chatBubbles.at(-1)).toEqual({ role: 'ai', text: zh.aiError('HTTP 502') });
  });
});

describe('tutor actions', () => {
  it('holds run and clearCode for the child; the later one replaces the earlier', async () => {
    const { ws } = start();
    const code = ws.state.code;
    ws.flows.sendTurn('go', 'go');
    await relay.answer('Ready?', [tool('run'), tool('clearCode')]);
    expect(ws.state.pendingConfirm).toEqual({ kind: 'clearCode' });
    const before = ws.state.chatBubbles;
    ws.flows.answerConfirmation(false);
    expect(ws.state.pendingConfirm).toBeNull();
    expect(ws.state.chatBubbles).toBe(before);
    expect(ws.state.code).toBe(code);
    expect(runs).toBe(0);
  });

  it('runs or clears on yes', async () => {
    const { ws, bubbles } = start();
    ws.flows.sendTurn('go', 'go');
    await relay.answer('', [tool('run', { now: true })]);
    ws.flows.answerConfirmation(true);
    expect(runs).toBe(1);

    ws.flows.sendTurn('clear', 'clear');
    await relay.answer('', [tool('clearCode')]);
    ws.flows.answerConfirmation(true);
    expect(ws.state).toMatchObject({ code: '', tab: 'code', pendingConfirm: null });
    expect(bubbles().at(-1)).toEqual({ role: 'system', text: en.codeCleared });
  });

  it.each([
    [0, 0],
    [2, 1],
    [99, 3],
  ])('loadLesson %i opens lesson index %i', async (lesson, index) => {
    const { ws, bubbles } = start();
    ws.flows.sendTurn('open', 'open');
    await relay.answer('', [tool('loadLesson', { lesson })]);
    expect(ws.state.lessonIdx).toBe(index);
    expect(ws.state.code).toBe(ws.lessons[index].code.en);
    expect(bubbles().at(-1)!.text).toMatch(new RegExp(`^Lesson ${index + 1}: `));
  });

  it('loadCourse opens a saved course, else a lesson by id, else says it is missing', async () => {
    const saved: Course = {
      id: '0b7c2a8e-5f1d-4c3b-9a6e-2d4f8b1c7e90',
      name: 'Glow',
      boardId: 'mega',
      circuit: ledCircuit,
      code: '// glow',
      createdAt: '2025-03-01T09:30:00.000Z',
    };
    const { ws, bubbles } = start({ [storageKeys.courses]: JSON.stringify([saved]) });
    ws.flows.sendTurn('a', 'a');
    await relay.answer('', [tool('loadCourse', { courseId: ` ${saved.id} ` })]);
    expect(ws.state.currentCourse?.id).toBe(saved.id);
    ws.flows.sendTurn('b', 'b');
    const fade = ws.lessons.findIndex((l) => l.id === 'fade');
    await relay.answer('', [tool('loadCourse', { courseId: 'fade' })]);
    expect(ws.state).toMatchObject({ currentCourse: null, lessonIdx: fade });
    ws.flows.sendTurn('c', 'c');
    await relay.answer('', [tool('loadCourse', { courseId: 'nope' })]);
    expect(bubbles().at(-1)).toEqual({ role: 'system', text: en.courseMissing });
    expect(ws.state.lessonIdx).toBe(fade);
  });

  it('saveCourse saves over a course of the same name apart from case and spaces', async () => {
    const old: Course = {
      id: '11111111-2222-4333-8444-555555555555',
      name: 'Blinky',
      boardId: 'mega',
      circuit: ledCircuit,
      code: '// old',
      createdAt: '2024-01-01T00:00:00.000Z',
    };
    const { ws, bubbles } = start({ [storageKeys.courses]: JSON.stringify([old]) });
    ws.set({ code: '// new' });
    ws.flows.sendTurn('save', 'save');
    await relay.answer('', [tool('saveCourse', { name: '  BLINKY ' })]);
    expect(listCourses()).toEqual([
      { ...old, name: 'BLINKY', code: '// new', circuit: ws.lesson.circuitModel },
    ]);
    expect(stored.getItem(storageKeys.courseOpen)).toBe(old.id);
    expect(ws.state.currentCourse?.name).toBe('BLINKY');
    expect(bubbles().at(-1)).toEqual({ role: 'system', text: en.courseSaved('BLINKY') });

    ws.flows.sendTurn('again', 'again');
    await relay.answer('', [tool('saveCourse', { name: 'Disco' })]);
    const disco = listCourses()[1];
    expect(disco).toMatchObject({ name: 'Disco', boardId: 'mega', code: '// new' });
    expect(disco.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });
});

describe('the circuit feedback loop', () => {
  it('shows a valid circuit and keeps it as the lesson override without a course', async () => {
    const { ws, bubbles } = start();
    ws.set({ circuitView: 'breadboard', tab: 'code' });
    ws.flows.sendTurn('wire it', 'wire it');
    await relay.answer('Done!', [tool('updateCircuit', ledCircuit)]);
    expect(ws.state).toMatchObject({ circuitView: 'schematic', tab: 'circuit' });
    expect(ws.state.circuit).toEqual({ schemaVersion: 1, parts: ledCircuit.parts, nets: ledCircuit.nets });
    expect(bubbles().at(-1)).toEqual({ role: 'system', text: en.circuitUpdated });
    expect(JSON.parse(stored.getItem(`circuit.override.${ws.lesson.id}`)!)).toEqual(ws.state.circuit);

    ws.switchBoard('esp32');
    ws.switchBoard('mega');
    expect(ws.state.circuit).toEqual(ledCircuit);
  });

  it('sends a broken circuit back twice with hidden turns, then gives up, then starts again', async () => {
    const { ws, bubbles } = start();
    ws.flows.sendTurn('wire it', 'wire it');
    const shown = ws.state.circuit;
    const expected: string[] = [];
    for (const round of [1, 2]) {
      await relay.answer('', [tool('updateCircuit', brokenArgs)]);
      expected.push(en.circuitRetrying);
      expect(relay.calls).toHaveLength(round + 1);
      const correction = relay.last.request.messages.at(-1)!.content;
      expect(correction).toMatch(/^The updateCircuit you just called failed validation: /);
    }
    await relay.answer('', [tool('updateCircuit', brokenArgs)]);
    expected.push(en.circuitBad);
    expect(relay.calls).toHaveLength(3);
    expect(bubbles()).toEqual([{ role: 'user', text: 'wire it' }, ...expected.map((text) => ({ role: 'system', text }))]);
    expect(ws.state.circuit).toBe(shown);

    ws.flows.sendTurn('try again', 'try again');
    await relay.answer('', [tool('updateCircuit', brokenArgs)]);
    expect(bubbles().at(-1)).toEqual({ role: 'system', text: en.circuitRetrying });
    expect(relay.calls).toHaveLength(5);
  });

  it('waits for a run to end before sending the correction', async () => {
    const { ws } = start();
    ws.flows.sendTurn('wire it', 'wire it');
    ws.set({ runInProgress: true });
    await relay.answer('', [tool('updateCircuit', brokenArgs)]);
    expect(relay.calls).toHaveLength(1);
    ws.set({ runInProgress: false });
    expect(relay.calls).toHaveLength(2);
  });

  it('writes a valid circuit into the open course with the current code', async () => {
    const saved: Course = {
      id: '0b7c2a8e-5f1d-4c3b-9a6e-2d4f8b1c7e90',
      name: 'Glow',
      boardId: 'mega',
      circuit: { schemaVersion: 1, parts: [], nets: [] },
      code: '// glow',
      createdAt: '2025-03-01T09:30:00.000Z',
    };
    const { ws } = start({
      [storageKeys.courses]: JSON.stringify([saved]),
      [storageKeys.courseOpen]: saved.id,
    });
    ws.set({ code: '// edited' });
    ws.flows.sendTurn('wire it', 'wire it');
    await relay.answer('', [tool('updateCircuit', ledCircuit)]);
    expect(listCourses()[0]).toMatchObject({ code: '// edited', circuit: { parts: ledCircuit.parts } });
  });
});

describe('the greeting after a Load-dialog pick', () => {
  it('is a hidden turn sent once the tutor is free', async () => {
    const { ws, bubbles } = start();
    ws.flows.sendTurn('hi', 'hi');
    ws.pickLesson(1);
    expect(relay.calls).toHaveLength(1);
    await relay.answer('Hello');
    expect(relay.calls).toHaveLength(2);
    expect(relay.last.request.messages.at(-1)!.content).toBe(core.openGreetingPrompt('en', ws.lessons[1].title.en));
    await relay.answer('Nice pick!');
    expect(bubbles().map((b) => b.role)).toEqual(['user', 'ai', 'ai', 'ai']);
  });
});
