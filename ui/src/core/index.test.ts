import { beforeAll, describe, expect, it } from 'vitest';
import { type CircuitModel, type Core, loadCore } from './index';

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

  // The offline help as the page reads it from the module; the native tests hold the full tables.
  describe('offline help', () => {
    const ledOnDout: CircuitModel = {
      schemaVersion: 1,
      parts: [
        { id: 'r1', kind: 'resistor', value: '220Ω' },
        { id: 'led1', kind: 'led' },
      ],
      nets: [
        { endpoints: [{ pin: 'DOUT' }, { part: 'r1', terminal: 'a' }] },
        { endpoints: [{ part: 'r1', terminal: 'b' }, { part: 'led1', terminal: 'anode' }] },
        { endpoints: [{ part: 'led1', terminal: 'cathode' }, { pin: 'GND' }] },
      ],
    };

    it('compares the pins of the code with the circuit', () => {
      expect(core.checkSketchPins('void loop() {\n  digitalWrite(9, HIGH);\n}', ledOnDout, 'mega', 'en')).toEqual([
        {
          kind: 'outputNotWired',
          line: 2,
          text: 'Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8.',
        },
      ]);
      expect(core.checkSketchPins('void loop() { digitalWrite(2, 1); }', null, 'esp32', 'zh')).toEqual([]);
    });

    it('finds nothing in any lesson on any board', () => {
      for (const board of core.boardProfiles) {
        for (const lesson of core.lessonsForBoard(board.id)) {
          for (const lang of ['en', 'zh'] as const) {
            expect(core.checkSketchPins(lesson.code[lang], lesson.circuitModel, board.id, lang)).toEqual([]);
            expect(core.circuitSafetyHints(lesson.circuitModel, board.id, lang)).toEqual([]);
          }
        }
      }
    });

    it('gives safety hints without a line', () => {
      const bare = { ...ledOnDout, parts: [{ id: 'led1', kind: 'led' }], nets: [ledOnDout.nets[0], ledOnDout.nets[2]] };
      bare.nets[0] = { endpoints: [{ pin: 'DOUT' }, { part: 'led1', terminal: 'anode' }] };
      expect(core.circuitSafetyHints(bare, 'esp32', 'zh')).toEqual([
        { kind: 'ledWithoutResistor', text: 'LED led1 没有串联电阻 —— 加一个 220Ω 电阻,不然它会烧坏。' },
      ]);
    });

    it('explains a run text, or gives null', () => {
      const output = '/tmp/s/s.ino:3:3: error: \u2018digitalwrite\u2019 was not declared in this scope';
      expect(core.explainRunOutput(output, 'void loop() {\n\n  digitalwrite(13, 1);\n}', 'en')).toEqual({
        kind: 'notDeclared',
        line: 3,
        text: "Line 3: the computer doesn't know the word digitalwrite. Did you mean digitalWrite? Big and small letters matter!",
      });
      expect(core.explainRunOutput('✅ Compiled', '', 'en')).toBeNull();
    });
  });
});
