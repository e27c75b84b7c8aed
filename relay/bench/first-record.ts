// Time to the first record through the relay against straight from a fake provider, at 1 and at
// 200 concurrent streams, the relay's CPU time per turn and its memory per open stream. Client,
// relay and fake provider each run in their own process, on loopback only; every loop is bounded
// in count and stops at a deadline.
//   npm run bench
import { fork, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import type { FakeReply } from "../test/fake-provider.ts";
import { openaiEvents } from "../test/fake-provider.ts";
import { conversation, tools } from "../test/setup.ts";

const deadline = Date.now() + 150_000;
const chunk = (delta: object, finish_reason: string | null = null) => ({
  id: "c",
  object: "chat.completion.chunk",
  created: 1,
  model: "m",
  choices: [{ index: 0, delta, finish_reason }],
});
const firstPiece = openaiEvents([chunk({ content: "Hi" })]).slice(0, 1);
const rest = openaiEvents([chunk({ content: " there" }), chunk({}, "stop")]);

// A turn of realistic size: a few kilobytes of system prompt, some history, the tools.
const turn = JSON.stringify({
  system: `${conversation.system}\n${"The circuit and the sketch as the app describes them. ".repeat(80)}`,
  messages: [
    ...conversation.messages,
    { role: "assistant", content: "Sure! ".repeat(40) },
    { role: "user", content: "and now faster?" },
  ],
  tools,
});

async function start(script: string, env: Record<string, string> = {}): Promise<{ child: ChildProcess; url: string }> {
  const child = fork(new URL(script, import.meta.url), {
    execArgv: ["--import", "tsx", "--expose-gc"],
    env: { ...process.env, ...env },
  });
  const [{ url }] = (await once(child, "message")) as [{ url: string }];
  return { child, url };
}
function ask<T>(child: ChildProcess, message: unknown): Promise<T> {
  child.send(message as string);
  return once(child, "message").then(([reply]) => reply as T);
}

const fake = await start("./fake-process.ts");
const relay = await start("./relay-process.ts", {
  RELAY_OPENAI_COMPATIBLE_BASE_URL: `${fake.url}/v1`,
  RELAY_DEFAULT_PROVIDER: "openai-compatible",
  RELAY_DEFAULT_MODEL: "bench",
});
const scriptFake = (reply: FakeReply) => ask(fake.child, reply);
type Usage = { rss: number; heap: number; cpuMicros: number };
const relayUsage = () => ask<Usage>(relay.child, "usage");

const targets = { direct: `${fake.url}/v1/chat/completions`, relay: `${relay.url}/api/chat` };

/** Milliseconds from sending the request to the first body bytes; the stream is then read to its end. */
async function timeToFirstRecord(url: string): Promise<number> {
  const started = performance.now();
  const response = await fetch(url, { method: "POST", headers: { "content-type": "application/json" }, body: turn });
  if (response.status !== 200) throw new Error(`${url} answered ${response.status}: ${await response.text()}`);
  const reader = response.body!.getReader();
  const first = await reader.read();
  const elapsed = performance.now() - started;
  if (first.done) throw new Error(`${url} answered without a record`);
  while (!(await reader.read()).done);
  return elapsed;
}

async function sample(url: string, concurrency: number, rounds: number): Promise<number[]> {
  const times: number[] = [];
  for (let round = 0; round < rounds && Date.now() < deadline; round++) {
    times.push(...(await Promise.all(Array.from({ length: concurrency }, () => timeToFirstRecord(url)))));
  }
  return times;
}

const percentile = (sorted: number[], p: number) =>
  sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
const ms = (value: number) => `${value.toFixed(2)} ms`;

await scriptFake({ pieces: [...firstPiece, ...rest] });
console.log(`time to first record (${Buffer.byteLength(turn)} byte turns; the fake answers at once)`);
for (const [concurrency, rounds] of [
  [1, 400],
  [200, 6],
] as const) {
  const stats: Record<string, { p50: number; p99: number; count: number }> = {};
  let cpuPerTurn = 0;
  for (const [name, url] of Object.entries(targets)) {
    await sample(url, concurrency, Math.ceil(rounds / 4)); // warm-up: JIT, connection pools
    const before = await relayUsage();
    const times = (await sample(url, concurrency, rounds)).sort((a, b) => a - b);
    if (name === "relay") cpuPerTurn = ((await relayUsage()).cpuMicros - before.cpuMicros) / times.length / 1000;
    stats[name] = { p50: percentile(times, 50), p99: percentile(times, 99), count: times.length };
  }
  const { direct, relay: through } = stats as Record<"direct" | "relay", { p50: number; p99: number; count: number }>;
  console.log(`  ${concurrency} concurrent, ${through.count} samples each`);
  console.log(`    direct  p50 ${ms(direct.p50)}  p99 ${ms(direct.p99)}`);
  console.log(`    relay   p50 ${ms(through.p50)}  p99 ${ms(through.p99)}  (relay CPU ${ms(cpuPerTurn)} per turn)`);
  console.log(
    `    added   p50 ${ms(through.p50 - direct.p50)}  p99 ${ms(through.p99 - direct.p99)}  ` +
      `ratio p50 ${(through.p50 / direct.p50).toFixed(2)}  p99 ${(through.p99 / direct.p99).toFixed(2)}`,
  );
}

// Memory: hold streams open (the fake sends one record and waits), then compare with none.
const openStreams = 200;
const idle = await relayUsage();
await scriptFake({ pieces: firstPiece, hold: true });
const hangUp = new AbortController();
await Promise.all(
  Array.from({ length: openStreams }, async () => {
    const response = await fetch(targets.relay, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: turn,
      signal: hangUp.signal,
    });
    await response.body!.getReader().read();
  }),
);
const busy = await relayUsage();
const kib = (bytes: number) => `${(bytes / 1024).toFixed(1)} KiB`;
console.log(
  `memory per open stream (${openStreams} held open, after a collection): ` +
    `heap ${kib((busy.heap - idle.heap) / openStreams)}, rss ${kib((busy.rss - idle.rss) / openStreams)}`,
);

hangUp.abort();
for (const { child } of [relay, fake]) {
  child.disconnect();
  await once(child, "exit");
}
