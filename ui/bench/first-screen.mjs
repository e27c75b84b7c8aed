// First-screen size benchmark: `npm run bench:first-screen` (in ui/). Builds the page as the app
// ships it (Vite, into a folder of its own; `-- dir=../build/page` measures a page already built)
// and adds up, gzip-compressed (level 9), what the page loads before it draws anything: index.html,
// its stylesheets, its entry script with the scripts that script imports statically, and the
// core's WebAssembly, which start-up awaits. Chunks loaded later (the editor, the chat's Markdown,
// the account screens) are listed apart. For comparison, in the same run: the same files with the
// WebAssembly inlined into the script as base64, as the page shipped it before.
import { readdir, readFile, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { build } from 'vite';

const GOAL_KB = 120;
// Measured by this script's approach on the page before the WebAssembly became its own file
// (-O2, inlined as base64): index.html, the stylesheet and the entry script.
const RECORDED_BEFORE_KB = 174.7;

const args = Object.fromEntries(process.argv.slice(2).map((arg) => arg.split('=')));
const root = new URL('..', import.meta.url).pathname;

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
  // load later.
  const lazy = new Set();
  for (let i = 0; i < scripts.length; i++) {
    const code = await readFile(join(dir, scripts[i]), 'utf8');
    for (const [, name] of code.matchAll(/\bimport\s*\(\s*[`'"]\.\/([^`'"]+)[`'"]\s*\)/g)) lazy.add(`assets/${name}`);
    const statics = code.matchAll(/(?:\bimport|\bexport)\s*(?:[\w$*{}\s,]*?from\s*)?["']\.\/([^"']+\.js)["']/g);
    for (const [, name] of statics) {
      if (!firstScreen.has(`assets/${name}`)) scripts.push(`assets/${name}`);
      firstScreen.add(`assets/${name}`);
    }
    for (const [, name] of code.matchAll(/[`'"]([\w.-]+\.wasm)[`'"]/g)) {
      if (assets.has(name)) firstScreen.add(`assets/${name}`);
    }
  }
  for (const name of firstScreen) lazy.delete(name);

  const rows = [];
  for (const name of firstScreen) {
    const bytes = await readFile(join(dir, name));
    rows.push({ name, bytes, size: bytes.length, gzip: gzipped(bytes) });
  }
  const total = rows.reduce((sum, row) => sum + row.gzip, 0);

  // The same page with the WebAssembly inlined into the entry script as base64.
  const wasm = rows.filter((row) => row.name.endsWith('.wasm'));
  const entry = rows.find((row) => row.name === scripts[0]);
  let inlinedTotal = null;
  if (wasm.length > 0 && entry) {
    const inlined = Buffer.concat([
      entry.bytes,
      Buffer.from(`;var wasm="data:application/octet-stream;base64,`),
      Buffer.from(Buffer.concat(wasm.map((row) => row.bytes)).toString('base64')),
      Buffer.from('";'),
    ]);
    inlinedTotal =
      rows.filter((row) => row !== entry && !wasm.includes(row)).reduce((sum, row) => sum + row.gzip, 0) +
      gzipped(inlined);
  }

  console.log(`First screen of ${dir}`);
  console.log(`${'file'.padEnd(42)}${'bytes (kB)'.padStart(11)}${'gzip (kB)'.padStart(11)}`);
  for (const row of rows) console.log(`${row.name.padEnd(42)}${kb(row.size).padStart(11)}${kb(row.gzip).padStart(11)}`);
  console.log(`${'first screen'.padEnd(42)}${''.padStart(11)}${kb(total).padStart(11)}   goal <= ${GOAL_KB} kB: ${total / 1000 <= GOAL_KB ? 'met' : 'NOT met'}`);
  if (inlinedTotal !== null) {
    console.log(
      `same files, WebAssembly inlined as base64 (as before): ${kb(inlinedTotal).trim()} kB; ` +
        `separate file saves ${kb(inlinedTotal - total).trim()} kB (${((1 - total / inlinedTotal) * 100).toFixed(0)} %)`,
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
