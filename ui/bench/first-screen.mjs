// First-screen size benchmark: `npm run bench:first-screen` (in ui/). Builds the page as the app
// ships it (Vite, into a folder of its own; `-- dir=../build/page` measures a page already built)
// and adds up, gzip-compressed (level 9), what the page loads before it draws anything: index.html,
// its stylesheets, its entry script with the scripts that script imports statically, and the
// core's WebAssembly, which start-up awaits. Chunks loaded later (the editor, the chat's Markdown,
// the account screens, the offline checks' module) are listed apart. For comparison, in the same
// run: the same files with the core's WebAssembly built with the offline checks inside, as the
// page had it before they became a module of their own (the build folder's
// voltwise_core_wasm_with_help target, which this builds).
import { execFileSync } from 'node:child_process';
import { readdir, readFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { build } from 'vite';

const GOAL_KB = 120;
// Measured by this script's approach on the page before the WebAssembly became its own file
// (-O2, inlined as base64): index.html, the stylesheet and the entry script.
const RECORDED_BEFORE_KB = 174.7;

const args = Object.fromEntries(process.argv.slice(2).map((arg) => arg.split('=')));
const root = new URL('..', import.meta.url).pathname;
// The build folder of the core's modules, as the page build finds them (vite.config.ts).
const wasmDir = dirname(resolve(root, process.env.VOLTWISE_CORE_MODULE ?? '../build/wasm/voltwise-core.mjs'));
execFileSync('cmake', ['--build', dirname(wasmDir), '--target', 'voltwise_core_wasm_with_help'], {
  stdio: ['ignore', 'ignore', 'inherit'],
});
const withHelpInside = await readFile(join(wasmDir, 'with-help', 'voltwise-core.wasm'));

let dir = args.dir;
let temporary = null;
if (!dir) {
  dir = temporary = await mkdtemp(join(tmpdir(), 'voltwise-first-screen-'));
  await build({ root, logLevel: 'warn', build: { outDir: dir, emptyOutDir: true } });
}

try {
  const gzipped = (bytes) => gzipSync(bytes, { level: 9 }).length;
  const kb = (bytes) => (bytes / 1000).toFixed(1).padStart(7);
  const html = await readFile(join(dir, 'index.html'), 'utf8');
  const assets = new Set(await readdir(join(dir, 'assets')));

  // What index.html names: module scripts, stylesheets and preloaded modules.
  const firstScreen = new Set(['index.html']);
  const scripts = [];
  for (const [tag] of html.matchAll(/<(?:script|link)\b[^>]*>/g)) {
    const url = /\b(?:src|href)="\.?\/?([^"]+)"/.exec(tag)?.[1];
    if (!url) continue;
    firstScreen.add(url);
    if (url.endsWith('.js')) scripts.push(url);
  }
  // Static imports of the scripts, and the assets they name (the core's .wasm); dynamic import()s
  // load later, with the assets they name (the offline checks' .wasm).
  const wasmNamedIn = (code) =>
    [...code.matchAll(/[`'"]([\w.-]+\.wasm)[`'"]/g)].map(([, name]) => name).filter((name) => assets.has(name));
  const lazy = new Set();
  for (let i = 0; i < scripts.length; i++) {
    const code = await readFile(join(dir, scripts[i]), 'utf8');
    for (const [, name] of code.matchAll(/\bimport\s*\(\s*[`'"]\.\/([^`'"]+)[`'"]\s*\)/g)) lazy.add(`assets/${name}`);
    const statics = code.matchAll(/(?:\bimport|\bexport)\s*(?:[\w$*{}\s,]*?from\s*)?["']\.\/([^"']+\.js)["']/g);
    for (const [, name] of statics) {
      if (!firstScreen.has(`assets/${name}`)) scripts.push(`assets/${name}`);
      firstScreen.add(`assets/${name}`);
    }
    for (const name of wasmNamedIn(code)) firstScreen.add(`assets/${name}`);
  }
  for (const name of firstScreen) lazy.delete(name);
  for (const name of [...lazy]) {
    for (const wasm of wasmNamedIn(await readFile(join(dir, name), 'utf8'))) lazy.add(`assets/${wasm}`);
  }

  const rows = [];
  for (const name of firstScreen) {
    const bytes = await readFile(join(dir, name));
    rows.push({ name, bytes, size: bytes.length, gzip: gzipped(bytes) });
  }
  const total = rows.reduce((sum, row) => sum + row.gzip, 0);

  // The same files with the core's WebAssembly built with the offline checks inside.
  const coreWasm = rows.find((row) => /voltwise-core-[\w-]+\.wasm$/.test(row.name));
  const withHelpTotal = coreWasm ? total - coreWasm.gzip + gzipped(withHelpInside) : null;

  console.log(`First screen of ${dir}`);
  console.log(`${'file'.padEnd(42)}${'bytes (kB)'.padStart(11)}${'gzip (kB)'.padStart(11)}`);
  for (const row of rows) console.log(`${row.name.padEnd(42)}${kb(row.size).padStart(11)}${kb(row.gzip).padStart(11)}`);
  console.log(`${'first screen'.padEnd(42)}${''.padStart(11)}${kb(total).padStart(11)}   goal <= ${GOAL_KB} kB: ${total / 1000 <= GOAL_KB ? 'met' : 'NOT met'}`);
  if (withHelpTotal !== null) {
    console.log(
      `same files, the offline checks inside the core's module (as before): ${kb(withHelpTotal).trim()} kB ` +
        `(its .wasm ${kb(withHelpInside.length).trim()} kB, gzip ${kb(gzipped(withHelpInside)).trim()} kB); ` +
        `a module of their own saves ${kb(withHelpTotal - total).trim()} kB (${((1 - total / withHelpTotal) * 100).toFixed(0)} %)`,
    );
  }
  console.log(
    `recorded before (-O2, inlined): ${RECORDED_BEFORE_KB} kB; now ${kb(total).trim()} kB = ` +
      `${(total / 1000 / RECORDED_BEFORE_KB).toFixed(2)} x`,
  );
  if (lazy.size > 0) {
    const later = [];
    for (const name of lazy) later.push(`${name} ${kb(gzipped(await readFile(join(dir, name)))).trim()} kB`);
    console.log(`loaded later (gzip): ${later.join(', ')}`);
  }
} finally {
  if (temporary) await rm(temporary, { recursive: true, force: true });
}
