import { defineConfig } from 'vitest/config';

// Browser tests of the account screens, against the local cloud service (see e2e/accounts/cloud-page.ts).
export default defineConfig({
  test: {
    include: process.env.VOLTWISE_SCREENSHOTS ? ['e2e/accounts/screenshots.ts'] : ['e2e/accounts/**/*.test.ts'],
    environment: 'node',
    globalSetup: ['e2e/accounts/cloud-page.ts'],
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 60_000,
  },
});
