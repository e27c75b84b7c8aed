import { dirname, join, resolve } from 'node:path';
import { defineConfig } from 'vitest/config';

// The core's module through its Node.js loader, for tests that read the lessons (vite.config.ts).
const wasmDir = dirname(resolve(import.meta.dirname, process.env.VOLTWISE_CORE_MODULE ?? '../build/wasm/voltwise-core.mjs'));

// End-to-end tests drive the built page in Debian's Chromium; one browser at a time on a small machine.
export default defineConfig({
  test: {
    include: process.env.VOLTWISE_SCREENSHOTS ? ['e2e/screenshots.ts'] : ['e2e/**/*.test.ts'],
    // The account tests need a page built with accounts on: vitest.accounts.config.ts.
    exclude: ['e2e/accounts/**'],
    alias: {
      '@voltwise/core': join(wasmDir, 'voltwise-core.node.mjs'),
      '@voltwise/help': join(wasmDir, 'voltwise-help.node.mjs'),
    },
    environment: 'node',
    globalSetup: ['e2e/serve-page.ts'],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
