import { dirname, join, resolve } from 'node:path';
import preact from '@preact/preset-vite';
import { defineConfig } from 'vitest/config';

// The core's WebAssembly modules are built by CMake; the page build is told where the first one is
// and finds the offline checks' beside it. The page takes each module and its .wasm (emitted as an
// asset of its own, compiled while it arrives; the checks' module in a chunk loaded later); the
// unit tests run in Node.js, which loads the .wasm beside each module through its Node.js loader.
const coreModule = resolve(
  import.meta.dirname,
  process.env.VOLTWISE_CORE_MODULE ?? '../build/wasm/voltwise-core.mjs',
);
const beside = (file: string) => join(dirname(coreModule), file);

export default defineConfig({
  plugins: [preact()],
  // Relative asset URLs: the desktop host serves the page from its own scheme.
  base: './',
  resolve: { alias: { '@voltwise/core': coreModule, '@voltwise/help': beside('voltwise-help.mjs') } },
  server: {
    host: '127.0.0.1',
    port: 1420,
    strictPort: true,
    fs: { allow: [import.meta.dirname, dirname(coreModule)] },
  },
  preview: { host: '127.0.0.1', port: 1420, strictPort: true },
  // The simulator's worker imports avr8js; found only once a worker starts, the development
  // server would reload the page to add it.
  optimizeDeps: { include: ['avr8js'] },
  build: {
    target: 'es2022',
    emptyOutDir: true,
    chunkSizeWarningLimit: 1024,
  },
  test: {
    alias: {
      '@voltwise/core': beside('voltwise-core.node.mjs'),
      '@voltwise/help': beside('voltwise-help.node.mjs'),
    },
    include: ['src/**/*.test.{ts,tsx}'],
    environment: 'node',
    // Limits that only a hang reaches: loading the core on a busy machine can take seconds.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
