import { dirname, join, resolve } from 'node:path';
import preact from '@preact/preset-vite';
import { defineConfig } from 'vitest/config';

// The core's WebAssembly module is built by CMake; the page build is told where it is. The page
// takes the module and its .wasm (emitted as an asset of its own, compiled while it arrives); the
// unit tests run in Node.js, which loads the .wasm beside the module through its Node.js loader.
const coreModule = resolve(
  import.meta.dirname,
  process.env.VOLTWISE_CORE_MODULE ?? '../build/wasm/voltwise-core.mjs',
);
const coreNodeLoader = join(dirname(coreModule), 'voltwise-core.node.mjs');

export default defineConfig({
  plugins: [preact()],
  // Relative asset URLs: the desktop host serves the page from its own scheme.
  base: './',
  resolve: { alias: { '@voltwise/core': coreModule } },
  server: {
    host: '127.0.0.1',
    port: 1420,
    strictPort: true,
    fs: { allow: [import.meta.dirname, dirname(coreModule)] },
  },
  preview: { host: '127.0.0.1', port: 1420, strictPort: true },
  build: {
    target: 'es2022',
    emptyOutDir: true,
    chunkSizeWarningLimit: 1024,
  },
  test: {
    alias: { '@voltwise/core': coreNodeLoader },
    include: ['src/**/*.test.{ts,tsx}'],
    environment: 'node',
    // Limits that only a hang reaches: loading the core on a busy machine can take seconds.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
