// Streaming reply benchmark: `npm run bench:streaming` (in ui/). Options: `-- kb=8 records=500`
// for a quick look, `naive=0` to leave out the slow naive run, `turns=0` for a chat with no
// earlier talk. Builds bench/streaming-render.html with Vite, opens it in Debian's Chromium and
// streams one reply through the workspace's chat and through a naive full re-render. Each run is traced: the figures are the main thread's own time
// (thread time, so other programs on a busy machine do not inflate them), for the whole reply
// and per update, with where the chat's time goes; wall-clock figures follow for comparison.
import { mkdtemp, rm } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { build, preview } from 'vite';

const args = Object.fromEntries(process.argv.slice(2).map((arg) => arg.split('=')));
const TRACE_CATEGORIES = ['toplevel', 'devtools.timeline', 'blink.user_timing'];

// The page is built as the app ships (no development helpers in Preact) into a folder of its own.
const root = new URL('..', import.meta.url).pathname;
const outDir = await mkdtemp(join(tmpdir(), 'voltwise-bench-'));
await build({
  root,
  logLevel: 'warn',
  build: { outDir, rollupOptions: { input: join(root, 'bench/streaming-render.html') } },
});
const server = await preview({ root, logLevel: 'warn', build: { outDir }, preview: { port: 0, strictPort: false } });
const browser = await chromium.launch({
  executablePath: process.env.VOLTWISE_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (error) => console.error(error));
  page.on('console', (message) => message.type() === 'log' && console.log(`  ${message.text()}`));
  const url = new URL('bench/streaming-render.html', server.resolvedUrls.local[0]);
  for (const name of ['kb', 'records', 'turns']) if (args[name]) url.searchParams.set(name, args[name]);
  await page.goto(url.href);
  const reply = await page.evaluate(async () => {
    const { replyBytes, records } = await globalThis.bench;
    return { replyBytes, records };
  });
  console.log(`Reply of ${reply.replyBytes} bytes in ${reply.records} records; load ${load()}`);

  const results = {};
  for (const name of args.naive === '0' ? ['chat'] : ['chat', 'naive']) {
    await browser.startTracing(page, { categories: TRACE_CATEGORIES });
    // The naive re-render takes many minutes on a slow machine.
    const wall = await page.evaluate(async (name) => (await globalThis.bench).run(name), name);
    const trace = JSON.parse((await browser.stopTracing()).toString()).traceEvents;
    results[name] = figures(name, trace, wall);
    console.log(`${name} done; load ${load()}`);
  }

  const row = (name, f) =>
    [
      `${name.padEnd(6)} total ${ms(f.totalMs, 8)}`,
      `updates ${ms(f.updateMs, 8)}`,
      `p95 ${ms(f.p95Ms, 6, 2)}`,
      `max ${ms(f.maxMs, 7, 2)}`,
      `| wall: updates ${ms(f.wall.totalMs, 8)}`,
      `p95 ${ms(f.wall.p95Ms, 6, 2)}`,
    ].join('   ');
  // total: every task on the main thread while the reply streams, painting included.
  console.log('Main thread time:');
  for (const [name, f] of Object.entries(results)) console.log(row(name, f));
  const chat = results.chat;
  console.log(
    `chat updates by step (total, p95 per update):` +
      Object.entries(chat.steps)
        .map(([step, s]) => ` ${step} ${ms(s.totalMs, 0)} (${s.p95Ms.toFixed(2)} ms)`)
        .join(','),
  );
  const goal = `p95 ${chat.p95Ms.toFixed(2)} ms (goal ≤ 4 ms)`;
  const ratio = results.naive && (chat.totalMs / results.naive.totalMs).toFixed(3);
  console.log(ratio ? `total ratio ${ratio} (goal ≤ 0.12); ${goal}` : goal);
} finally {
  await browser.close();
  await server.close();
  await rm(outDir, { recursive: true, force: true });
}

function load() {
  return loadavg()
    .map((l) => l.toFixed(2))
    .join(' ');
}

function ms(value, width, digits = 0) {
  return `${value.toFixed(digits).padStart(width)} ms`;
}

function p95(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length * 0.95)];
}

/** Thread-time milliseconds of the regions between `<name>/start` and `<name>/end` marks. */
function regions(events, name) {
  const starts = events.filter((e) => e.name === `${name}/start`);
  const ends = events.filter((e) => e.name === `${name}/end`);
  return starts.map((start, i) => ({ start, end: ends[i], ms: (ends[i].tts - start.tts) / 1000 }));
}

/** Thread time of the events called `names` inside each region, in milliseconds. */
function inside(events, names, spans) {
  const times = spans.map(() => 0);
  let i = 0;
  for (const event of events) {
    if (!names.includes(event.name) || event.ph !== 'X') continue;
    while (i < spans.length && spans[i].end.ts < event.ts) i++;
    if (i === spans.length) break;
    if (event.ts >= spans[i].start.ts) times[i] += (event.tdur ?? event.dur) / 1000;
  }
  return times;
}

function figures(name, trace, wall) {
  // The page's main thread is the one that holds its marks.
  const mark = trace.find((e) => e.name === `${name}/start`);
  const events = trace.filter((e) => e.pid === mark.pid && e.tid === mark.tid).sort((a, b) => a.ts - b.ts);
  const updates = regions(events, name);
  const from = updates[0].start.ts;
  const to = updates.at(-1).end.ts;
  let totalMs = 0;
  let taskEnd = 0;
  for (const e of events) {
    if (e.name !== 'ThreadControllerImpl::RunTask' || e.ph !== 'X' || e.ts < from || e.ts > to || e.ts < taskEnd) continue;
    taskEnd = e.ts + e.dur;
    totalMs += (e.tdur ?? e.dur) / 1000;
  }
  const updateMs = updates.map((u) => u.ms);
  const result = {
    totalMs,
    updateMs: updateMs.reduce((sum, t) => sum + t, 0),
    p95Ms: p95(updateMs),
    maxMs: Math.max(...updateMs),
    wall: { totalMs: wall.reduce((sum, t) => sum + t, 0), p95Ms: p95(wall) },
  };
  if (name !== 'chat') return result;

  // Where the chat's update time goes; "other" is the chat's own script and DOM work.
  const markdown = within(regions(events, 'markdown'), updates);
  const codeCheck = within(regions(events, 'code-block'), updates);
  const layout = inside(events, ['UpdateLayoutTree', 'Layout'], updates);
  const other = updateMs.map((t, i) => t - markdown[i] - codeCheck[i] - layout[i]);
  const step = (times) => ({ totalMs: times.reduce((sum, t) => sum + t, 0), p95Ms: p95(times) });
  result.steps = {
    markdown: step(markdown),
    'code check': step(codeCheck),
    'style and layout': step(layout),
    other: step(other),
  };
  return result;
}

/** The thread time of inner regions added up per enclosing update. */
function within(inner, updates) {
  const times = updates.map(() => 0);
  let i = 0;
  for (const region of inner) {
    while (i < updates.length && updates[i].end.ts < region.start.ts) i++;
    if (i < updates.length) times[i] += region.ms;
  }
  return times;
}
