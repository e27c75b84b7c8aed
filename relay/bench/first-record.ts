// Time to the first record through the relay against straight from a local fake provider, at 1
// and at 200 concurrent streams, and the relay's memory per open stream. Loopback only; every
// loop is bounded in count and stops at a deadline.
//   npm run bench
import { fork } from "node:child_process";
import { once } from "node:events";
import { openaiEvents, startFakeProvider } from "../test/fake-provider.ts";
import { conversation, tools } from "../test/setup.ts";

const deadline = Date.now() + 150_000;
const firstChunk = openaiEvents([
  { id: "c", object: "chat.completion.chunk", created: 1, model: "m", choices: [{ index: 0, delta: { content: "Hi" }, finish_reason: null }] },
]);
const lastChunk = openaiEvents([
  { id: "c", object: "chat.completion.chunk", created: 1, model: "m", choices: [{ index: 0, delta: {}, finish_reason: "stop" }] },
]);

// A turn of realistic size: a few kilobytes of system prompt, some history, the tools.
const turn = JSON.stringify({
  system: `${conversation.system}\n${"The circuit and the sketch as the app describes them. ".repeat(80)}`,
  messages: [...conversation.messages, { role: "assistant", content: "Sure! ".repeat(40) }, { role: "user", content: "and now faster?" }],
  tools,
});

const fake = await startFakeProvider();
const child = fork(new URL("./relay-process.ts", import.meta.url), {
  execArgv: ["--import", "tsx", "--expose-gc"],
  env: {
    ...process.env,
    RELAY_OPENAI_COMPATIBLE_BASE_URL: `${fake.url}/v1`,
    RELAY_DEFAULT_PROVIDER: "openai-compatible",
    RELAY_DEFAULT_MODEL: "bench",
  },
});
const [{ url: relayUrl }] = (await once(child, "message")) as [{ url: string }];
const ask = <T>(message: string) => {
  child.send(message);
  return once(child, "message").then(([reply]) => reply as T);
};

const targets = {
  direct: `${fake.url}/v1/chat/completions`,
  relay: `${relayUrl}/api/chat`,
};

/** Milliseconds from sending the request to the first body bytes; the stream is then read to its end. */
async function timeToFirstRecord(url: string): Promise<number> {
  const started = performance.now();
  const response = await fetch(url, { method: "POST", headers: { "content-type": "application/json" }, body: turn });
  const reader = response.body!.getReader();
  const first = await reader.read();
  const elapsed = performance.now() - started;
  if (first.done || response.status !== 200) throw new Error(`${url} answered ${response.status} without a record`);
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

const percentile = (sorted: number[], p: number) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
const ms = (value: number) => `${value.toFixed(2)} ms`;

fake.reply({ pieces: [...firstChunk, ...lastChunk] });
console.log(`time to first record (${Buffer.byteLength(turn)} byte turns, fake provider answers at once)`);
for (const [concurrency, rounds] of [
  [1, 400],
  [200, 6],
] as const) {
  const results: Record<string, { p50: number; p99: number; count: number }> = {};
  for (const [name, url] of Object.entries(targets)) {
    await sample(url, concurrency, Math.ceil(rounds / 4)); // warm-up: JIT, connection pools
    const times = (await sample(url, concurrency, rounds)).sort((a, b) => a - b);
    results[name] = { p50: percentile(times, 50), p99: percentile(times, 99), count: times.length };
  }
  const { direct, relay } = results as Record<"direct" | "relay", { p50: number; p99: number; count: number }>;
  console.log(
    `  ${concurrency} stream(s), ${relay.count} samples: direct p50 ${ms(direct.p50)} p99 ${ms(direct.p99)}; ` +
      `relay p50 ${ms(relay.p50)} p99 ${ms(relay.p99)}; added p50 ${ms(relay.p50 - direct.p50)} ` +
      `p99 ${ms(relay.p99 - direct.p99)}; ratio p50 ${(relay.p50 / direct.p50).toFixed(2)}`,
  );
}

// Memory: hold streams open (the fake sends one record and waits), then compare with none.
const openStreams = 200;
type Memory = { rss: number; heap: number };
const idle = await ask<Memory>("memory");
fake.reply({ pieces: firstChunk, hold: true });
const hangUp = new AbortController();
const readers = await Promise.all(
  Array.from({ length: openStreams }, async () => {
    const response = await fetch(targets.relay, { method: "POST", headers: { "content-type": "application/json" }, body: turn, signal: hangUp.signal });
    const reader = response.body!.getReader();
    await reader.read();
    return reader;
  }),
);
const busy = await ask<Memory>("memory");
const kib = (bytes: number) => `${(bytes / 1024).toFixed(1)} KiB`;
console.log(
  `memory per open stream (${readers.length} streams held open): ` +
    `heap ${kib((busy.heap - idle.heap) / openStreams)}, rss ${kib((busy.rss - idle.rss) / openStreams)}`,
);

hangUp.abort();
child.disconnect();
await once(child, "exit");
await fake.close();
