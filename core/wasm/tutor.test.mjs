// The tutor's exports of the WebAssembly module: the same tools and texts as the native core, and
// JSON numbers written exactly as the page's own JSON.stringify writes them.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

const modulePath = process.env.VOLTWISE_CORE_MODULE;
const core = await (await import(modulePath)).default();

test('tutorTools is the golden tool list', () => {
  const golden = JSON.parse(readFileSync(new URL('../testdata/tutor-tools.json', import.meta.url)));
  assert.equal(core.tutorTools(), JSON.stringify(golden));
});

test('normalizeToolCall answers an action, or null for a dropped call or anything but JSON text', () => {
  const cases = [
    [{ name: 'setChildInfo', args: { name: '  Mia ', age: 9.7 } }, { kind: 'setChildInfo', name: 'Mia', age: 9 }],
    [{ name: 'loadLesson', args: { lesson: ' 3 ' } }, { kind: 'loadLesson', lesson: 3 }],
    [{ name: 'run', args: { now: true } }, { kind: 'run' }],
    [{ name: 'updateCircuit', args: { parts: [], nets: [] } }, { kind: 'updateCircuit', circuit: { schemaVersion: 1, parts: [], nets: [] } }],
    [{ name: 'setCode', args: { source: ' \n ' } }, null],
    [{ name: 'explode' }, null],
  ];
  for (const [call, action] of cases) {
    const text = core.normalizeToolCall(JSON.stringify(call));
    assert.deepEqual(text === null ? null : JSON.parse(text), action, JSON.stringify(call));
  }
  for (const input of [undefined, null, 5, {}, 'not json', '['.repeat(100000)]) {
    assert.equal(core.normalizeToolCall(input), null, String(input).slice(0, 20));
  }
});

test('needsConfirmation', () => {
  assert.equal(core.needsConfirmation('{"kind":"run"}'), true);
  assert.equal(core.needsConfirmation('{"kind":"clearCode"}'), true);
  assert.equal(core.needsConfirmation('{"kind":"setCode","source":"x"}'), false);
  assert.equal(core.needsConfirmation({ kind: 'run' }), false);
});

// Numbers that JavaScript and C++ libraries like to write differently.
function awkwardNumber(random) {
  const picks = [
    () => random() * 1000,
    () => (random() - 0.5) * 10 ** Math.floor(random() * 60 - 30),
    () => Math.round(random() * 1e6) / 100,
    () => 2 ** Math.floor(random() * 80),
    () => Number.MIN_VALUE * Math.floor(random() * 1000),
    () => -0,
    () => 1e21,
    () => 123456789012345680000,
  ];
  return picks[Math.floor(random() * picks.length)]();
}

// A small deterministic generator, so a failure can be replayed.
function mulberry32(seed) {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('buildSystemPrompt writes the circuit as JSON.stringify does', () => {
  const random = mulberry32(11);
  for (let round = 0; round < 200; round++) {
    const circuit = {
      schemaVersion: 1,
      parts: [{ id: 'led1', kind: 'led', x: awkwardNumber(random), label: 'a "q" \n\u0001 Ω 灯 😀' }],
      nets: [{ endpoints: [{ pin: 'LED' }, { part: 'led1', terminal: 'anode' }], w: [awkwardNumber(random), awkwardNumber(random)] }],
      meta: { z: awkwardNumber(random), a: null, t: true },
    };
    const prompt = core.buildSystemPrompt(JSON.stringify({ lang: 'en', circuit }));
    assert.ok(prompt.includes(`\n${JSON.stringify(circuit)}\n`), JSON.stringify(circuit));
  }
});

test('buildSystemPrompt inserts values as a template string would', () => {
  const context = {
    lang: 'zh',
    profile: { name: 'Mia', age: 9 },
    board: { name: 'ESP32 Dev Module', vcc: '3V3', adcMax: 4095 },
    courseName: null,
    lessonTitle: '闪烁',
    code: '',
    circuit: null,
    lessons: [{ id: 'blink', title: '闪烁' }],
    saved: [{ id: 'c1', name: 'Disco' }],
  };
  const prompt = core.buildSystemPrompt(JSON.stringify(context));
  assert.ok(prompt.startsWith('你是 Mia 的 Arduino 老师。Mia 9 岁。板子是 ESP32 Dev Module(3V3 逻辑电平,模拟读数 0–4095)。'));
  assert.ok(prompt.includes('内置 —— blink = 闪烁;已保存 —— c1 = Disco。'));
  assert.ok(prompt.endsWith('用中文回答。'));
  for (const input of [undefined, 5, 'not json', '{'.repeat(100000)]) {
    assert.ok(core.buildSystemPrompt(input).endsWith(' Reply in English.'));
  }
});

test('correction and greeting prompts', () => {
  assert.ok(core.circuitCorrectionPrompt('en', 'bad net').startsWith('The updateCircuit you just called failed validation: bad net. Fix it'));
  assert.ok(core.circuitCorrectionPrompt('zh', '坏').startsWith('刚才的 updateCircuit 没通过校验:坏。'));
  assert.ok(core.openGreetingPrompt('zh', '红绿灯').startsWith('小朋友刚打开了「红绿灯」(电路图'));
  assert.ok(core.openGreetingPrompt('en', 'Blink').startsWith('The kid just opened "Blink" (its circuit'));
  assert.ok(core.openGreetingPrompt(undefined, 7).startsWith('The kid just opened "" (its circuit'));
});
