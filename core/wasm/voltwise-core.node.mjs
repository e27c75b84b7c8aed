// The page's two modules for Node.js (tests, tools): each given its WebAssembly read from the file
// beside it, since Node's fetch cannot read files. The default export is the core's
// (voltwise-core.d.ts), createVoltwiseHelp the offline checks' (voltwise-help.d.ts).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import createWebCore from './voltwise-core.mjs';
import createWebHelp from './voltwise-help.mjs';

// A path, not a URL: test environments that stand in for a browser replace the URL class.
function fromFile(createWebModule, wasmFile) {
  const wasmBinary = readFileSync(join(import.meta.dirname, wasmFile));
  return (moduleOverrides = {}) => createWebModule({ wasmBinary, ...moduleOverrides });
}

export default fromFile(createWebCore, 'voltwise-core.wasm');
export const createVoltwiseHelp = fromFile(createWebHelp, 'voltwise-help.wasm');
