// Loads the WebAssembly module (through its Node.js loader) and checks that it agrees with the native core.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const modulePath = process.env.VOLTWISE_CORE_MODULE;
const core = await (await import(modulePath)).default();

const noModel = JSON.stringify({ ok: false, errors: ['bad schemaVersion'], warnings: [] });

test('board lookups', () => {
  const boards = JSON.parse(core.boardProfiles());
  assert.deepEqual(boards.map((b) => b.id), ['mega', 'esp32']);
  for (const id of [undefined, null, 5, {}, ['esp32'], 'ESP32', '', 'esp32 ']) {
    assert.equal(JSON.parse(core.boardById(id)).id, 'mega', String(id));
  }
  assert.equal(JSON.parse(core.boardById('esp32')).name, 'ESP32 Dev Module');
  assert.equal(core.pinLabel('PWM', 'mega'), 'Pin 9 ~');
  assert.equal(core.pinLabel('VCC', 'esp32'), '3V3');
  assert.equal(core.pinLabel('GND', undefined), 'GND');
  assert.equal(core.pinLabel('D13', 'mega'), null);
  assert.equal(core.pinLabel(7, 'mega'), null);
  assert.equal(core.pinLabel(undefined, 'mega'), null);
});

// The same table the native tests run: the module must answer every case byte for byte alike.
test('validateCircuit answers the shared case table as the native core does', () => {
  const cases = JSON.parse(readFileSync(new URL('../testdata/validator-cases.json', import.meta.url)));
  for (const c of cases) {
    const text = 'text' in c ? c.text : JSON.stringify(c.model);
    assert.equal(core.validateCircuit(text), JSON.stringify(c.expected), c.name);
  }
});

test('validateCircuit treats anything but a model as no model and keeps working', () => {
  for (const input of ['null', '5', '[]', 'not json', '', '{', undefined, null, 5, {}]) {
    assert.equal(core.validateCircuit(input), noModel, String(input));
  }
  // Nesting deep enough to exhaust the stack is refused instead of aborting the module.
  assert.equal(core.validateCircuit('['.repeat(100000) + ']'.repeat(100000)), noModel);
  const deepKind = `{"schemaVersion":1,"parts":[{"id":"p","kind":${'['.repeat(100000)}${']'.repeat(100000)}}],"nets":[]}`;
  assert.equal(core.validateCircuit(deepKind), noModel);
  const empty = JSON.stringify({ schemaVersion: 1, parts: [], nets: [] });
  assert.equal(core.validateCircuit(empty), JSON.stringify({ ok: true, warnings: [] }));
});

test('validateCircuit on a large model', () => {
  const parts = [];
  const nets = [];
  for (let i = 0; i < 5000; i++) {
    parts.push({ id: `led${i}`, kind: 'led' }, { id: `r${i}`, kind: 'resistor' });
    nets.push({ endpoints: [{ part: `r${i}`, terminal: 'a' }, { part: `led${i}`, terminal: 'anode' }] });
  }
  nets.push({ id: 'n_end', endpoints: [{ pin: 'GND' }] });
  const result = JSON.parse(core.validateCircuit(JSON.stringify({ schemaVersion: 1, parts, nets })));
  assert.deepEqual(result, { ok: false, errors: ['net n_end needs ≥2 endpoints'], warnings: [] });
});

test('every lesson circuit on both boards validates without errors or warnings', () => {
  for (const board of ['mega', 'esp32']) {
    const lessons = JSON.parse(core.lessonsForBoard(board));
    assert.ok(lessons.length > 0, board);
    for (const lesson of lessons) {
      const result = core.validateCircuit(JSON.stringify(lesson.circuitModel));
      assert.equal(result, JSON.stringify({ ok: true, warnings: [] }), `${board} ${lesson.id}`);
    }
  }
});
