// The WebAssembly module draws the golden pictures byte for byte, as the native core does, and
// answers null (never a partial text, never an abort) for what it cannot draw.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const core = await (await import(process.env.VOLTWISE_CORE_MODULE)).default();
const goldenDir = new URL('../testdata/golden/', import.meta.url);
const { models, cases } = JSON.parse(readFileSync(new URL('cases.json', goldenDir), 'utf8'));

test('golden pictures', () => {
  for (const { view, board, model } of cases) {
    const name = `${view}-${model}-${board}`;
    const render = view === 'schematic' ? core.renderSchematic : core.renderBreadboard;
    const expected = readFileSync(new URL(`${name}.svg`, goldenDir), 'utf8');
    assert.equal(render(JSON.stringify(models[model]), board), expected, name);
  }
});

test('a model without parts is the bare board; unknown board ids give the first board', () => {
  const empty = JSON.stringify(models.blink);
  assert.equal(core.renderBreadboard(empty, 'esp32'), core.emptyBoardPicture('esp32'));
  assert.equal(core.renderSchematic(empty, 42), core.emptyBoardPicture('mega'));
  assert.match(core.emptyBoardPicture('esp32'), />ESP32 DEV MODULE<.*>GPIO 2</);
});

test('what cannot be drawn gives null, and the module keeps working', () => {
  const broken = [
    'not json', '', '[1,', 42, null, undefined, { parts: [] },
    '{"parts": [{"kind": "led"}], "nets": []}',
    '{"parts": [{"id": "r1", "kind": "resistor"}], "nets": [{"endpoints": [{"pin": "D13"}]}]}',
    '['.repeat(100000),
  ];
  for (const input of broken) {
    assert.equal(core.renderSchematic(input, 'mega'), null, String(input).slice(0, 40));
    assert.equal(core.renderBreadboard(input, 'mega'), null, String(input).slice(0, 40));
  }
  assert.equal(core.renderSchematic(JSON.stringify(models.button), 'mega').slice(0, 4), '<svg');
});

test('texts and colours', () => {
  assert.equal(core.escapeSvgText('a<b & c>d "q"'), 'a&lt;b &amp; c&gt;d "q"');
  assert.equal(core.ledFillColor('blue'), '#93c5fd');
  assert.equal(core.ledFillColor(undefined), '#fca5a5');
  const net = JSON.stringify({ role: 'anode', endpoints: [{ pin: 'DOUT' }] });
  assert.equal(core.schematicNetColor(net), '#8b5cf6');
  assert.equal(core.breadboardNetColor(net), '#f97316');
});
