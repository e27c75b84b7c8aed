import { defineConfig } from 'vitest/config';

// End-to-end tests drive the built page in Debian's Chromium; one browser at a time on a small machine.
export default defineConfig({
  test: {
    include: process.env.VOLTWISE_SCREENSHOTS ? ['e2e/screenshots.ts'] : ['e2e/**/*.test.ts'],
    // The account tests need a page built with accounts on: vitest.accounts.config.ts.
    exclude: ['e2e/accounts/**'],
    environment: 'node',
    globalSetup: ['e2e/serve-page.ts'],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
