// Loads the WebAssembly module the way the page does and checks that it agrees with the native core.
import assert from 'node:assert/strict';
import { test } from 'node:test';

const modulePath = process.env.VOLTWISE_CORE_MODULE;
const core = await (await import(modulePath)).default();

test('board lookups', () => {
  const boards = JSON.parse(core.boardProfiles());
  assert.deepEqual(boards.map((b) => b.id), ['mega', 'esp32']);
  for (const id of [undefined, null, 5, {}, 'ESP32', '']) {
    assert.equal(JSON.parse(core.boardById(id)).id, 'mega', String(id));
  }
  assert.equal(JSON.parse(core.boardById('esp32')).name, 'ESP32 Dev Module');
  assert.equal(core.pinLabel('PWM', 'mega'), 'Pin 9 ~');
  assert.equal(core.pinLabel('VCC', 'esp32'), '3V3');
  assert.equal(core.pinLabel('D13', 'mega'), null);
  assert.equal(core.pinLabel(7, 'mega'), null);
});
