// Streaming reply benchmark: `npm run bench:streaming` (in ui/; `-- kb=8 records=500` for a quick look). Serves bench/streaming-render.html
// with Vite, opens it in Debian's Chromium and prints the main thread's time per reply and the
// 95th-percentile time per update, for the page's renderer and for a naive full re-render.
import { chromium } from 'playwright-core';
import { createServer } from 'vite';

const vite = await createServer({
  root: new URL('..', import.meta.url).pathname,
  logLevel: 'warn',
  server: { port: 0, strictPort: false },
});
await vite.listen();
const browser = await chromium.launch({
  executablePath: process.env.VOLTWISE_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (error) => console.error(error));
  page.on('console', (message) => console.log(`  ${message.text()}`));
  const url = new URL('bench/streaming-render.html', vite.resolvedUrls.local[0]);
  url.search = new URLSearchParams(process.argv.slice(2).map((arg) => arg.split('='))).toString();
  await page.goto(url.href);
  // The naive re-render takes minutes on a slow machine.
  await page.waitForFunction(() => 'benchResult' in globalThis, null, { timeout: 0 });
  const result = await page.evaluate(() => globalThis.benchResult);
  const row = (name, f) =>
    `${name.padEnd(20)} total ${f.totalMs.toFixed(0).padStart(7)} ms (before layout ${f.drawMs.toFixed(0).padStart(6)} ms)   p95 ${f.p95Ms.toFixed(2).padStart(6)} ms   max ${f.maxMs.toFixed(2).padStart(7)} ms`;
  console.log(`Reply of ${result.replyBytes} bytes in ${result.records} records:`);
  console.log(row('streaming renderer', result.streaming));
  console.log(row('naive re-render', result.naive));
  const ratio = result.streaming.totalMs / result.naive.totalMs;
  console.log(`total ratio ${ratio.toFixed(3)} (goal ≤ 0.12); p95 ${result.streaming.p95Ms.toFixed(2)} ms (goal ≤ 4 ms)`);
} finally {
  await browser.close();
  await vite.close();
}
