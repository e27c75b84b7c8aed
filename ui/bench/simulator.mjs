// Simulator speed benchmark: `npm run bench:simulator` (in ui/). Compiles sketches for the Arduino
// Mega 2560 for real (the real-compiler stand-in, tools/avr-arduino-cli) and runs each on the
// simulated board as fast as it goes (bench/simulator-speed.ts): the blink sketch (delay()
// busy-waits on timer 0), a busy loop that never waits, and the four lessons (the night light with
// 2.5 V on A0). It prints simulated seconds per wall-clock second for each, in Node.js (V8, as in
// Chromium and the Windows build's WebView2) and, where Debian's JavaScriptCore shell `jsc` is
// installed, in JavaScriptCore (the Linux app's web view), both in this one run. 1.0 is real time,
// which the page's worker paces the board to. `-- seconds=N` simulates N seconds of each
// (default 10), `rounds=N` runs each that often and keeps the best (default 3).
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { build, createServer } from 'vite';

const args = Object.fromEntries(process.argv.slice(2).map((arg) => arg.split('=')));
const seconds = Number(args.seconds ?? 10);
const rounds = Number(args.rounds ?? 3);
const root = new URL('..', import.meta.url).pathname;

const BUSY_LOOP = `// Counts as fast as it can and never waits.
volatile unsigned long counter = 0;
void setup() { pinMode(LED_BUILTIN, OUTPUT); }
void loop() {
  counter++;
  digitalWrite(LED_BUILTIN, (counter >> 12) & 1);
}
`;

function hasJsc() {
  try {
    execFileSync('jsc', ['-e', 'print(1)'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// The lessons from the core's module, through its Node.js loader (vite.config.ts finds it so).
const coreModule = resolve(root, process.env.VOLTWISE_CORE_MODULE ?? '../build/wasm/voltwise-core.mjs');
const core = await (await import(join(dirname(coreModule), 'voltwise-core.node.mjs'))).default();
const lessons = JSON.parse(core.lessonsForBoard('mega'));
const sketches = [
  ['blink (lesson 1)', lessons[0].code.en],
  ['busy loop', BUSY_LOOP],
  ...lessons.slice(1).map((lesson, i) => [`lesson ${i + 2}: ${lesson.id}`, lesson.code.en]),
];

const vite = await createServer({ root, configFile: false, logLevel: 'warn', optimizeDeps: { noDiscovery: true }, server: { middlewareMode: true } });
const temporary = await mkdtemp(join(tmpdir(), 'voltwise-simulator-bench-'));
try {
  const { compileForMega } = await vite.ssrLoadModule('/test-support/mega-compiler.ts');
  const { simulatedSecondsPerSecond } = await vite.ssrLoadModule('/bench/simulator-speed.ts');
  const images = [];
  for (const [, code] of sketches) images.push(await compileForMega(code));

  const engines = [['Node.js ' + process.version, (image) => simulatedSecondsPerSecond(image, seconds, rounds)]];
  if (hasJsc()) {
    // The same measurement bundled into one script for the shell, which reads each image itself.
    const bundle = join(temporary, 'speed.js');
    await build({
      root,
      configFile: false,
      logLevel: 'warn',
      build: {
        outDir: temporary,
        emptyOutDir: false,
        minify: false,
        lib: { entry: join(root, 'bench/simulator-speed.ts'), formats: ['iife'], name: 'speed', fileName: () => 'speed.js' },
      },
    });
    engines.push([
      'JavaScriptCore (jsc)',
      async (image) => {
        const file = join(temporary, 'image.hex');
        await writeFile(file, image);
        const line = `print(speed.simulatedSecondsPerSecond(readFile(${JSON.stringify(file)}), ${seconds}, ${rounds}))`;
        return Number(execFileSync('jsc', [bundle, '-e', line], { encoding: 'utf8' }).trim());
      },
    ]);
  }

  console.log(`Simulated seconds per wall-clock second: ${seconds} s simulated, best of ${rounds}; 1.00× is real time`);
  console.log(`${''.padEnd(24)}${engines.map(([name]) => name.padStart(24)).join('')}`);
  for (const [i, [name]] of sketches.entries()) {
    const figures = [];
    for (const [, measure] of engines) figures.push(await measure(images[i]));
    console.log(`${name.padEnd(24)}${figures.map((f) => `${f.toFixed(2)}×`.padStart(24)).join('')}`);
  }
} finally {
  await vite.close();
  await rm(temporary, { recursive: true, force: true });
}
