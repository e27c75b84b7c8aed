import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { type CircuitModel, type Core, type Help, loadCore, loadHelp } from '../core';
import { type Course, listCourses, setStorageAdapter } from '../store';
import { en, zh } from '../strings';
import { circuitPicture } from './circuit-picture';
import { COURSE_SAVE_DELAY_MS, WorkspaceModel, type WorkspaceFlows } from './model';
import { loadingHelp } from '../../test-support/loading-help';
import { MemoryStorage } from '../../test-support/memory-storage';

const ledCircuit: CircuitModel = {
  schemaVersion: 1,
  parts: [
    { id: 'r1', kind: 'resistor', value: '220Ω' },
    { id: 'led1', kind: 'led', color: 'green' },
  ],
  nets: [
    { id: 'n1', endpoints: [{ pin: 'DOUT' }, { part: 'r1', terminal: 'a' }] },
    { id: 'n2', endpoints: [{ part: 'r1', terminal: 'b' }, { part: 'led1', terminal: 'anode' }] },
    { id: 'n3', endpoints: [{ part: 'led1', terminal: 'cathode' }, { pin: 'GND' }] },
  ],
};
const brokenCircuit = { schemaVersion: 1, parts: [{ id: 'x', kind: 'laser' }], nets: [] };

function course(fields: Partial<Course> = {}): Course {
  return {
    id: '0b7c2a8e-5f1d-4c3b-9a6e-2d4f8b1c7e90',
    name: 'Traffic light',
    boardId: 'esp32',
    circuit: ledCircuit,
    code: 'void setup() {}\nvoid loop() {}\n',
    createdAt: '2025-03-01T09:30:00.000Z',
    ...fields,
  };
}

let core: Core;
let help: Help;
let stored: MemoryStorage;

function recordingFlows(): WorkspaceFlows & { greetings: string[]; historyCleared: number } {
  const flows = {
    greetings: [] as string[],
    historyCleared: 0,
    submitChatInput() {},
    sendTurn() {},
    sendOpenGreeting(title: string) {
      flows.greetings.push(title);
    },
    clearTutorHistory() {
      flows.historyCleared++;
    },
    answerConfirmation() {},
    runCurrentSketch() {},
    stopSimulation() {},
    refreshPorts() {},
    checkForUpdates() {},
    applyUpdate() {},
  };
  return flows;
}

function start(storedValues: Record<string, string> = {}) {
  for (const [key, value] of Object.entries(storedValues)) stored.setItem(key, value);
  const model = new WorkspaceModel(core, help);
  const flows = recordingFlows();
  model.flows = flows;
  return { model, flows };
}

function storedCourse(value: Course = course()) {
  return { courses: JSON.stringify([value]), 'course.open': value.id };
}

beforeAll(async () => {
  [core, help] = await Promise.all([loadCore(), loadHelp()]);
});

beforeEach(() => {
  stored = new MemoryStorage();
  setStorageAdapter(stored);
});

afterEach(() => {
  vi.useRealTimers();
});

describe('start-up', () => {
  it('starts a first-time learner on the Mega, lesson 1, in English, with the onboarding bubbles', () => {
    const { model } = start();
    const { state } = model;
    const lesson = core.lessonsForBoard('mega')[0];
    expect(state).toMatchObject({ lang: 'en', boardId: 'mega', lessonIdx: 0, tab: 'circuit' });
    expect(state.circuitView).toBe('schematic');
    expect(state.currentCourse).toBeNull();
    expect(state.code).toBe(lesson.code.en);
    expect(state.circuit).toBe(lesson.circuitModel);
    expect(state.chatBubbles).toEqual(en.onboarding.map((text) => ({ role: 'ai', text })));
  });

  it('restores the open course with its board, circuit and code, and says so', () => {
    const { model } = start(storedCourse());
    const { state } = model;
    expect(state.boardId).toBe('esp32');
    expect(state.currentCourse?.name).toBe('Traffic light');
    expect(state.circuit).toEqual(ledCircuit);
    expect(state.code).toBe(course().code);
    expect(model.panelTitle).toBe('Traffic light');
    expect(state.chatBubbles.at(-1)).toEqual({ role: 'system', text: '📂 Loaded “Traffic light”.' });
  });

  it('greets a known child with the welcome and the first lesson line', () => {
    const profile = { name: 'Mia', age: 10, createdAt: '2025-03-01T09:30:00.000Z' };
    const { model } = start({ 'child.profile': JSON.stringify(profile), lang: 'zh', boardId: 'esp32' });
    const lesson = core.lessonsForBoard('esp32')[0];
    expect(model.state.chatBubbles.map((b) => b.text)).toEqual([
      ...zh.welcome('Mia', 'ESP32 Dev Module'),
      zh.lessonMsg(1, lesson.title.zh, lesson.stars, lesson.intro.zh),
    ]);
  });

  it('drops a stored open course whose circuit no longer validates', () => {
    const { model } = start(storedCourse(course({ circuit: brokenCircuit })));
    expect(model.state.currentCourse).toBeNull();
    expect(model.state.boardId).toBe('mega');
    expect(stored.getItem('course.open')).toBeNull();
  });

  it('prefers a stored circuit override for the first lesson', () => {
    const { model } = start({ 'circuit.override.blink': JSON.stringify(ledCircuit) });
    expect(model.state.circuit).toEqual(ledCircuit);
  });
});

describe('switchLanguage', () => {
  it('replaces edited lesson code with the lesson in the new language and resets the chat', () => {
    const { model, flows } = start();
    model.set({ code: 'my edit', consoleText: 'old log' });
    model.switchLanguage('zh');
    const lesson = core.lessonsForBoard('mega')[0];
    expect(model.state.code).toBe(lesson.code.zh);
    expect(model.state.consoleText).toBe('');
    expect(model.state.chatBubbles.map((b) => b.text)).toEqual([...zh.onboarding]);
    expect(stored.getItem('lang')).toBe('zh');
    expect(flows.historyCleared).toBe(1);
  });

  it('leaves the code of an open course alone', () => {
    const { model } = start(storedCourse());
    model.switchLanguage('zh');
    expect(model.state.code).toBe(course().code);
    expect(model.panelTitle).toBe('Traffic light');
  });

  it('does nothing for the current language', () => {
    const { model, flows } = start();
    const before = model.state;
    model.switchLanguage('en');
    expect(model.state).toBe(before);
    expect(flows.historyCleared).toBe(0);
  });
});

describe('switchBoard', () => {
  it('does nothing for the board already selected', () => {
    const { model } = start();
    const before = model.state;
    model.switchBoard('mega');
    expect(model.state).toBe(before);
    expect(stored.getItem('boardId')).toBeNull();
  });

  it('closes the open course and starts the new board on its first lesson', () => {
    const { model, flows } = start(storedCourse(course({ boardId: 'mega' })));
    model.set({ tab: 'code', circuitView: 'breadboard', lessonIdx: 2 });
    model.switchBoard('esp32');
    const lesson = core.lessonsForBoard('esp32')[0];
    expect(model.state).toMatchObject({
      boardId: 'esp32',
      lessonIdx: 0,
      currentCourse: null,
      code: lesson.code.en,
      tab: 'code',
      circuitView: 'breadboard',
    });
    expect(model.state.circuit).toBe(lesson.circuitModel);
    expect(stored.getItem('boardId')).toBe('esp32');
    expect(stored.getItem('course.open')).toBeNull();
    expect(model.state.chatBubbles.map((b) => b.text)).toEqual([...en.onboarding]);
    expect(flows.historyCleared).toBe(1);
  });
});

describe('openLesson and openCourse', () => {
  it('openLesson closes the course, loads the lesson (override first) and appends its line', () => {
    const { model } = start({ ...storedCourse(), 'circuit.override.fade': JSON.stringify(ledCircuit) });
    const chatBefore = model.state.chatBubbles.length;
    model.openLesson(2);
    const lesson = core.lessonsForBoard('esp32')[2];
    expect(lesson.id).toBe('fade');
    expect(model.state.currentCourse).toBeNull();
    expect(stored.getItem('course.open')).toBeNull();
    expect(model.state.code).toBe(lesson.code.en);
    expect(model.state.circuit).toEqual(ledCircuit);
    expect(model.state.chatBubbles).toHaveLength(chatBefore + 1);
    expect(model.state.chatBubbles.at(-1)).toEqual({
      role: 'ai',
      text: en.lessonMsg(3, lesson.title.en, lesson.stars, lesson.intro.en),
    });
  });

  it('openCourse refuses a broken circuit and changes nothing else', () => {
    const { model } = start();
    const before = model.state;
    expect(model.openCourse(course({ circuit: brokenCircuit }))).toBe(false);
    expect(model.state.chatBubbles.at(-1)).toEqual({ role: 'system', text: en.courseBad });
    expect({ ...model.state, chatBubbles: before.chatBubbles }).toEqual(before);
  });

  it('openCourse moves to the course board without resetting the chat or the lesson', () => {
    const { model } = start();
    model.openLesson(1);
    model.set({ circuitView: 'breadboard', consoleText: 'log' });
    expect(model.openCourse(course())).toBe(true);
    expect(model.state).toMatchObject({
      boardId: 'esp32',
      lessonIdx: 1,
      circuitView: 'schematic',
      consoleText: '',
      code: course().code,
    });
    expect(stored.getItem('boardId')).toBe('esp32');
    expect(stored.getItem('course.open')).toBe(course().id);
    expect(model.state.chatBubbles.map((b) => b.role)).toEqual(['ai', 'ai', 'ai', 'system']);
  });
});

describe('saving code edits of the open course', () => {
  const storedCode = () => listCourses()[0]?.code;

  it('writes once, 700 ms after the last edit, and only when the code differs', () => {
    vi.useFakeTimers();
    const { model } = start(storedCourse());
    const writes = vi.spyOn(stored, 'setItem');
    model.set({ code: 'a' });
    vi.advanceTimersByTime(COURSE_SAVE_DELAY_MS - 1);
    model.set({ code: 'ab' });
    vi.advanceTimersByTime(COURSE_SAVE_DELAY_MS - 1);
    expect(writes).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(writes).toHaveBeenCalledTimes(1);
    expect(storedCode()).toBe('ab');

    model.set({ code: 'abc' });
    model.set({ code: 'ab' });
    vi.advanceTimersByTime(COURSE_SAVE_DELAY_MS * 2);
    expect(writes).toHaveBeenCalledTimes(1);
  });

  it('stores nothing for edits while no course is open', () => {
    vi.useFakeTimers();
    const { model } = start();
    model.set({ code: 'edit' });
    vi.advanceTimersByTime(COURSE_SAVE_DELAY_MS * 2);
    expect(stored.values.size).toBe(0);
  });

  it.each([
    ['opening a lesson', (m: WorkspaceModel) => m.openLesson(1)],
    ['switching the board', (m: WorkspaceModel) => m.switchBoard('mega')],
    ['opening another course', (m: WorkspaceModel) => m.openCourse(course({ id: 'other', name: 'B' }))],
  ])('writes a pending edit before %s', (_, change) => {
    vi.useFakeTimers();
    const { model } = start(storedCourse());
    model.set({ code: 'last-moment edit' });
    change(model);
    expect(listCourses().find((c) => c.id === course().id)?.code).toBe('last-moment edit');
  });

  it('applyCode writes at once and shows the code tab', () => {
    vi.useFakeTimers();
    const { model } = start(storedCourse());
    const writes = vi.spyOn(stored, 'setItem');
    model.applyCode('int x;');
    expect(storedCode()).toBe('int x;');
    expect(model.state).toMatchObject({ code: 'int x;', tab: 'code' });
    expect(model.state.chatBubbles.at(-1)).toEqual({ role: 'system', text: en.codeApplied });
    vi.advanceTimersByTime(COURSE_SAVE_DELAY_MS * 2);
    expect(writes).toHaveBeenCalledTimes(1);
  });

  it('deleting the open course returns to the lesson without writing the course back', () => {
    vi.useFakeTimers();
    const { model } = start(storedCourse(course({ boardId: 'mega' })));
    model.set({ code: 'unsaved' });
    stored.setItem('courses', '[]'); // the Load dialog deleted it
    model.courseDeleted(course().id);
    vi.advanceTimersByTime(COURSE_SAVE_DELAY_MS * 2);
    expect(listCourses()).toEqual([]);
    expect(model.state.currentCourse).toBeNull();
    expect(model.state.code).toBe(core.lessonsForBoard('mega')[0].code.en);
  });
});

describe('picks in the Load dialog', () => {
  it('greets a picked lesson once the tutor and the run are idle', () => {
    const { model, flows } = start();
    model.set({ loadOpen: true, tutorBusy: true });
    model.pickLesson(1);
    expect(model.state.loadOpen).toBe(false);
    expect(flows.greetings).toEqual([]);
    model.set({ tutorBusy: false, runInProgress: true });
    expect(flows.greetings).toEqual([]);
    model.set({ runInProgress: false });
    expect(flows.greetings).toEqual([core.lessonsForBoard('mega')[1].title.en]);
    expect(model.state.pendingGreeting).toBeNull();
  });

  it('greets a picked course only when it opened', () => {
    const { model, flows } = start();
    model.pickCourse(course({ circuit: brokenCircuit }));
    model.pickCourse(course());
    expect(flows.greetings).toEqual(['Traffic light']);
  });
});

describe('circuit picture', () => {
  const lesson = () => core.lessonsForBoard('mega')[1];
  const failing: Core = {
    ...({} as Core),
    renderSchematic: () => null,
    renderBreadboard: () => null,
  };

  it.each([
    ['schematic of the lesson circuit', 'schematic', null, 'schematic'],
    ['breadboard of the lesson own circuit', 'breadboard', null, 'illustration'],
    ['breadboard of a changed circuit', 'breadboard', ledCircuit, 'breadboard'],
  ] as const)('%s', (_, view, circuit, expected) => {
    const picture = circuitPicture(core, lesson(), circuit, view, 'mega');
    const wanted = {
      schematic: core.renderSchematic(lesson().circuitModel, 'mega'),
      illustration: lesson().circuit,
      breadboard: core.renderBreadboard(ledCircuit, 'mega'),
    }[expected];
    expect(wanted).toMatch(/^<svg/);
    expect(picture).toBe(wanted);
  });

  it('falls back to the illustration when a renderer fails', () => {
    for (const view of ['schematic', 'breadboard'] as const) {
      expect(circuitPicture(failing, lesson(), ledCircuit, view, 'mega')).toBe(lesson().circuit);
    }
  });
});

describe('the offline checks', () => {
  // An LED straight on pin 8 (no resistor) while the code drives pin 9.
  const bareLed: CircuitModel = {
    schemaVersion: 1,
    parts: [{ id: 'led1', kind: 'led', color: 'green' }],
    nets: [
      { id: 'n1', endpoints: [{ pin: 'DOUT' }, { part: 'led1', terminal: 'anode' }] },
      { id: 'n2', endpoints: [{ part: 'led1', terminal: 'cathode' }, { pin: 'GND' }] },
    ],
  };
  const code = 'void loop() {\n  digitalWrite(9, HIGH);\n}\n';

  it('give no hints until their module has loaded, then tell the screen', async () => {
    const loading = loadingHelp();
    const model = new WorkspaceModel(core, loading.help);
    model.set({ boardId: 'mega', circuit: bareLed, code });
    const told = vi.fn();
    model.subscribe(told);
    const before = model.state;
    expect(before.helpLoaded).toBe(false);
    expect([model.pinHints, model.safetyHints, model.appChecks]).toEqual([[], [], []]);

    loading.arrive(help);
    expect(await model.help).toBe(help);
    // A new state, so the screens draw again.
    expect(told).toHaveBeenCalledTimes(1);
    expect(model.state).toEqual({ ...before, helpLoaded: true });
    expect(model.pinHints.map((hint) => hint.kind)).toEqual(['outputNotWired']);
    expect(model.safetyHints.map((hint) => hint.kind)).toEqual(['ledWithoutResistor']);
    expect(model.appChecks).toEqual([...model.pinHints, ...model.safetyHints].map((hint) => hint.text));
  });
});
