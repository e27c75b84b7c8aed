import { beforeAll, describe, expect, it } from 'vitest';
import { type CircuitModel, type Core, type Help, loadCore, loadHelp } from './index';

let core: Core;
let help: Help;
beforeAll(async () => {
  [core, help] = await Promise.all([loadCore(), loadHelp()]);
});

// The offline checks as the page reads them from their module; the native tests hold the full
// tables.
describe('offline help', () => {
  it('loads the module once', async () => {
    expect(await loadHelp()).toBe(help);
  });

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
    expect(help.checkSketchPins('void loop() {\n  digitalWrite(9, HIGH);\n}', ledOnDout, 'mega', 'en')).toEqual([
      {
        kind: 'outputNotWired',
        line: 2,
        text: 'Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8.',
      },
    ]);
    expect(help.checkSketchPins('void loop() { digitalWrite(2, 1); }', null, 'esp32', 'zh')).toEqual([]);
  });

  it('finds nothing in any lesson on any board', () => {
    for (const board of core.boardProfiles) {
      for (const lesson of core.lessonsForBoard(board.id)) {
        for (const lang of ['en', 'zh'] as const) {
          expect(help.checkSketchPins(lesson.code[lang], lesson.circuitModel, board.id, lang)).toEqual([]);
          expect(help.circuitSafetyHints(lesson.circuitModel, board.id, lang)).toEqual([]);
        }
      }
    }
  });

  it('gives safety hints without a line', () => {
    const bare = { ...ledOnDout, parts: [{ id: 'led1', kind: 'led' }], nets: [ledOnDout.nets[0], ledOnDout.nets[2]] };
    bare.nets[0] = { endpoints: [{ pin: 'DOUT' }, { part: 'led1', terminal: 'anode' }] };
    expect(help.circuitSafetyHints(bare, 'esp32', 'zh')).toEqual([
      { kind: 'ledWithoutResistor', text: 'LED led1 没有串联电阻 —— 加一个 220Ω 电阻,不然它会烧坏。' },
    ]);
  });

  it('finds the parts a simulated board works', () => {
    expect(help.simulatedParts(ledOnDout, 'esp32')).toEqual([
      { id: '', kind: 'led', pin: 2, activeHigh: true },
      { id: 'led1', kind: 'led', pin: 18, activeHigh: true },
    ]);
  });

  it('explains a run text, or gives null', () => {
    const output = '/tmp/s/s.ino:3:3: error: \u2018digitalwrite\u2019 was not declared in this scope';
    expect(help.explainRunOutput(output, 'void loop() {\n\n  digitalwrite(13, 1);\n}', 'en')).toEqual({
      kind: 'notDeclared',
      line: 3,
      text: "Line 3: the computer doesn't know the word digitalwrite. Did you mean digitalWrite? Big and small letters matter!",
    });
    expect(help.explainRunOutput('✅ Compiled', '', 'en')).toBeNull();
  });
});
