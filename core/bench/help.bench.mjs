// The offline help in its WebAssembly module, on the inputs the native benchmark wrote, against
// the core module's validator in the same run (text in, text out, as the page calls them); both
// modules loaded through their Node.js loader:
//
//   build-bench/core/bench_help --inputs-to=/tmp/help-inputs.json
//   VOLTWISE_CORE_MODULE=build/wasm/voltwise-core.node.mjs node core/bench/help.bench.mjs /tmp/help-inputs.json
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { pathToFileURL } from 'node:url';

const [inputsPath] = process.argv.slice(2);
if (!inputsPath || !process.env.VOLTWISE_CORE_MODULE) {
  console.error('usage: VOLTWISE_CORE_MODULE=…/voltwise-core.node.mjs node help.bench.mjs INPUTS.json');
  process.exit(2);
}
const modulePath = pathToFileURL(resolve(process.env.VOLTWISE_CORE_MODULE)).href;
const { default: createVoltwiseCore, createVoltwiseHelp } = await import(modulePath);
const [core, help] = await Promise.all([createVoltwiseCore(), createVoltwiseHelp()]);
const { code, circuit, output } = JSON.parse(readFileSync(inputsPath, 'utf8'));
const circuitJson = JSON.stringify(circuit);

const work = [
  ['validator (baseline)', () => core.validateCircuit(circuitJson)],
  ['pin check', () => help.checkSketchPins(code, circuitJson, 'mega', 'en')],
  ['safety hints', () => help.circuitSafetyHints(circuitJson, 'mega', 'en')],
  ['run text explained', () => help.explainRunOutput(output, code, 'en')],
];

// Microseconds per call: warmed up, then as many calls as fit in a second, best of three rounds
// (the machine is shared, and the fastest round is the one least disturbed).
function microseconds(call) {
  for (let i = 0; i < 20; i++) call();
  let best = Infinity;
  for (let round = 0; round < 3; round++) {
    let calls = 0;
    const start = performance.now();
    let now = start;
    while (now - start < 1000) {
      call();
      calls++;
      now = performance.now();
    }
    best = Math.min(best, ((now - start) * 1000) / calls);
  }
  return best;
}

const times = work.map(([name, call]) => [name, microseconds(call)]);
const baseline = times[0][1];
console.log(
  `Summary (WebAssembly, board: mega, ${code.length}-character sketch of ${code.split('\n').length - 1} lines, ` +
    `${circuit.parts.length} parts, wall time)`,
);
for (const [name, us] of times) {
  console.log(`  ${name.padEnd(22)} ${us.toFixed(1).padStart(9)} µs per call  ${(us / baseline).toFixed(2).padStart(6)}× the validator`);
}
