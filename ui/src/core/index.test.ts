import { beforeAll, describe, expect, it } from 'vitest';
import { type Core, loadCore } from './index';

let core: Core;
beforeAll(async () => {
  core = await loadCore();
});

describe('core wrapper', () => {
  it('loads the module once', async () => {
    expect(await loadCore()).toBe(core);
  });

  it('hands out each lesson circuit as one object, on every board and every call', () => {
    const mega = core.lessonsForBoard('mega');
    expect(core.lessonsForBoard('mega')).toBe(mega);
    mega.forEach((lesson, i) => {
      expect(core.lessonsForBoard('esp32')[i].circuitModel).toBe(lesson.circuitModel);
    });
    expect(core.lessonsForBoard('no-such-board')).toBe(mega);
  });

  it('reads validation results with their lists always present', () => {
    expect(core.validateCircuit({ schemaVersion: 1, parts: [], nets: [] })).toMatchObject({ ok: true, errors: [] });
    const bad = core.validateCircuit(undefined);
    expect(bad.ok).toBe(false);
    expect(bad.errors.length).toBeGreaterThan(0);
  });

  it('hands out the tutor tools as typed specs, a fresh list every call', () => {
    const tools = core.tutorTools();
    expect(tools.map((t) => t.name)).toEqual([
      'loadLesson', 'setCode', 'setChildInfo', 'updateCircuit', 'saveCourse', 'loadCourse', 'switchTab', 'run', 'clearCode',
    ]);
    expect(tools[3].parameters.properties!.nets.items!.properties!.endpoints.minItems).toBe(2);
    expect(core.tutorTools()).not.toBe(tools);
  });

  it('turns tool calls into actions, or null', () => {
    expect(core.normalizeToolCall({ name: 'loadLesson', args: { lesson: '2' } })).toEqual({ kind: 'loadLesson', lesson: 2 });
    expect(core.normalizeToolCall({ name: 'clearCode' })).toEqual({ kind: 'clearCode' });
    expect(core.normalizeToolCall({ name: 'switchTab', args: { tab: 'board' } })).toBeNull();
    const action = core.normalizeToolCall({ name: 'run', args: {} });
    expect(action && core.needsConfirmation(action)).toBe(true);
    expect(core.needsConfirmation({ kind: 'setCode', source: 'x' })).toBe(false);
  });

  it('builds the system prompt from the workspace context', () => {
    const board = core.boardById('mega');
    const lessons = core.lessonsForBoard('mega');
    const circuit = lessons[0].circuitModel;
    const prompt = core.buildSystemPrompt({
      lang: 'en',
      profile: null,
      board,
      courseName: null,
      lessonTitle: lessons[0].title.en,
      code: lessons[0].code.en,
      circuit,
      lessons: lessons.map((l) => ({ id: l.id, title: l.title.en })),
      saved: [],
    });
    expect(prompt).toContain(`The board is a ${board.name} (${board.vcc} logic, analog reads 0–${board.adcMax}).`);
    expect(prompt).toContain(`\n${JSON.stringify(circuit)}\n`);
    expect(prompt).toContain(`\n\`\`\`cpp\n${lessons[0].code.en}\n\`\`\`\n`);
    expect(prompt.endsWith(' Reply in English.')).toBe(true);
    expect(core.openGreetingPrompt('en', 'Blink')).toContain('"Blink"');
    expect(core.circuitCorrectionPrompt('zh', 'x')).toContain('没通过校验:x。');
  });

  it('keeps the context when a text holds half an emoji', () => {
    const board = core.boardById('mega');
    const cut = '🎉'.slice(0, 1);
    const prompt = core.buildSystemPrompt({
      lang: 'en',
      profile: { name: `Mia${cut}`, age: 9 },
      board,
      courseName: null,
      lessonTitle: 'Blink',
      code: `// party ${'🎉'.slice(1)}${cut} time\nvoid loop() {}`,
      circuit: null,
      lessons: [],
      saved: [],
    });
    expect(prompt).toContain('// party \uFFFD\uFFFD time\nvoid loop() {}');
    expect(prompt).toContain('Mia\uFFFD');
  });
});
