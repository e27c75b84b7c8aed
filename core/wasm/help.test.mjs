// The offline checks' WebAssembly module, loaded as Node.js tools load it (beside the core's, through
// the same loader): its exports answer JSON text, and any JavaScript value where a text is
// expected counts as no text (no circuit, the first board), never a crash. The native tests hold
// the checks' full tables.
import assert from 'node:assert/strict';
import { test } from 'node:test';

const { createVoltwiseHelp } = await import(process.env.VOLTWISE_CORE_MODULE);
const help = await createVoltwiseHelp();

const sketch = 'void setup() {\n  pinMode(9, OUTPUT)\n}\n';
const missingSemicolon = "sketch.ino:3:1: error: expected ';' before '}' token";
const bareLed = JSON.stringify({
  schemaVersion: 1,
  parts: [{ id: 'led1', kind: 'led' }],
  nets: [
    { endpoints: [{ pin: 'DOUT' }, { part: 'led1', terminal: 'anode' }] },
    { endpoints: [{ part: 'led1', terminal: 'cathode' }, { pin: 'GND' }] },
  ],
});

test('each check answers JSON text', () => {
  assert.deepEqual(JSON.parse(help.checkSketchPins(sketch, bareLed, 'mega', 'en')), [
    { kind: 'outputNotWired', line: 2, text: 'Your code lights pin 9, but nothing is wired to pin 9 — the LED is on pin 8.' },
  ]);
  assert.deepEqual(JSON.parse(help.circuitSafetyHints(bareLed, 'esp32', 'en')).map((hint) => hint.kind), [
    'ledWithoutResistor',
  ]);
  assert.deepEqual(JSON.parse(help.explainRunOutput(missingSemicolon, sketch, 'zh')), {
    kind: 'missingSemicolon',
    line: 2,
    text: '第 2 行:末尾少了一个 ;。每条指令最后都要有分号 ;',
  });
  assert.equal(help.explainRunOutput('Sketch uses 1490 bytes', sketch, 'en'), null);
  assert.deepEqual(JSON.parse(help.simulatedParts(bareLed, 'mega')), [
    { id: '', kind: 'led', pin: 13, activeHigh: true },
    { id: 'led1', kind: 'led', pin: 8, activeHigh: true },
  ]);
});

test('anything but a text is no text', () => {
  for (const value of [undefined, null, 7, {}, ['mega']]) {
    assert.equal(help.checkSketchPins(value, value, value, value), '[]', String(value));
    assert.equal(help.circuitSafetyHints(value, value, value), '[]', String(value));
    assert.equal(help.explainRunOutput(value, value, value), null, String(value));
    assert.equal(help.simulatedParts(value, value), '[{"id":"","kind":"led","pin":13,"activeHigh":true}]');
  }
  // Not JSON: no circuit, so nothing is known to be wired.
  assert.deepEqual(JSON.parse(help.checkSketchPins(sketch, '{', 'mega', 'en')).map((hint) => hint.text), [
    'Your code lights pin 9, but nothing is wired to pin 9.',
  ]);
});
