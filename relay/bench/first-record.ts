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
const passThrough = await start("./pass-through-process.ts", {
  PASS_THROUGH_TARGET: `${fake.url}/v1/chat/completions`,
});
const scriptFake = (reply: FakeReply) => ask(fake.child, reply);
type Usage = { rss: number; heap: number; cpuMicros: number };
const relayUsage = () => ask<Usage>(relay.child, "usage");

const targets = {
  direct: `${fake.url}/v1/chat/completions`,
  "pass-through": passThrough.url,
  relay: `${relay.url}/api/chat`,
};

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

const percentile = (sorted: number[], p: number) =>
  sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))]!;
const ms = (value: number) => `${value.toFixed(2)} ms`;

await scriptFake({ pieces: [...firstPiece, ...rest] });
console.log(`time to first record (${Buffer.byteLength(turn)} byte turns; the fake answers at once)`);
for (const [concurrency, rounds] of [
  [1, 400],
  [200, 6],
] as const) {
  // Rounds alternate between the targets so that a change in the machine's load hits all alike.
  const times: Record<keyof typeof targets, number[]> = { direct: [], "pass-through": [], relay: [] };
  const warmUp = Math.ceil(rounds / 4); // JIT, connection pools
  let before = await relayUsage();
  for (let round = 0; round < warmUp + rounds && Date.now() < deadline; round++) {
    if (round === warmUp) before = await relayUsage();
    for (const [name, url] of Object.entries(targets) as [keyof typeof targets, string][]) {
      const batch = await Promise.all(Array.from({ length: concurrency }, () => timeToFirstRecord(url)));
      if (round >= warmUp) times[name].push(...batch);
    }
  }
  const relayCpu = ((await relayUsage()).cpuMicros - before.cpuMicros) / times.relay.length / 1000;
  const stats = Object.fromEntries(
    Object.entries(times).map(([name, list]) => {
      const sorted = list.sort((a, b) => a - b);
      return [name, { p50: percentile(sorted, 50), p99: percentile(sorted, 99) }];
    }),
  ) as Record<keyof typeof targets, { p50: number; p99: number }>;
  const { direct } = stats;
  console.log(
    `  ${concurrency} concurrent, ${times.relay.length} samples per target (relay CPU ${ms(relayCpu)} per turn)`,
  );
  for (const name of Object.keys(targets) as (keyof typeof targets)[]) {
    const { p50, p99 } = stats[name];
    const added = name === "direct" ? "" : `  added p50 ${ms(p50 - direct.p50)} p99 ${ms(p99 - direct.p99)}`;
    console.log(
      `    ${name.padEnd(12)} p50 ${ms(p50)} p99 ${ms(p99)}${added}  ratio p50 ${(p50 / direct.p50).toFixed(2)}`,
    );
  }
  const floor = stats["pass-through"];
  console.log(
    `    relay over pass-through: p50 ${ms(stats.relay.p50 - floor.p50)} p99 ${ms(stats.relay.p99 - floor.p99)}`,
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
for (const { child } of [relay, passThrough, fake]) {
  child.disconnect();
  await once(child, "exit");
}
