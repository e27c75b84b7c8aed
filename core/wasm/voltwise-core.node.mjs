// The core module for Node.js (tests, tools): the page's module, given its WebAssembly read from
// the file beside it, since Node's fetch cannot read files. Same default export and types
// (voltwise-core.d.ts).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import createWebCore from './voltwise-core.mjs';

// A path, not a URL: test environments that stand in for a browser replace the URL class.
const wasmBinary = readFileSync(join(import.meta.dirname, 'voltwise-core.wasm'));

export default function createVoltwiseCore(moduleOverrides = {}) {
  return createWebCore({ wasmBinary, ...moduleOverrides });
}
