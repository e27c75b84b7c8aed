// Time to the first record and CPU per turn, in one run: straight to a fake provider, through a
// bare pass-through proxy (the floor), through one relay instance, through one that calls the
// provider with Node's built-in fetch instead of the lean one (src/node-fetch.ts), and behind one
// HAProxy front through two pass-through proxies and through two relay instances sharing a Redis
// rate limit.
// The same turns at 1, 50 and 200 concurrent streams; then the relay's memory per open stream.
// Client, relays, proxies and fake provider each run in their own process, on loopback only;
// every loop is bounded in count and stops at a deadline.
//   npm run bench                          (BENCH_CPU_PROFILE=folder: CPU profiles of the relays)
import { fork, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import { loadavg } from "node:os";
import type { FakeReply } from "../test/fake-provider.ts";
import { openaiEvents } from "../test/fake-provider.ts";
import { startRedis } from "../test/redis-server.ts";
import { conversation, tools } from "../test/setup.ts";
import { startFront } from "./front.ts";

const deadline = Date.now() + 600_000;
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

interface Started {
  child: ChildProcess;
  url: string;
}
type Usage = { rss: number; heap: number; cpuMicros: number };

const profile = process.env.BENCH_CPU_PROFILE;
async function start(script: string, env: Record<string, string> = {}): Promise<Started> {
  const profiling = profile && script.includes("relay") ? ["--cpu-prof", `--cpu-prof-dir=${profile}`] : [];
  const child = fork(new URL(script, import.meta.url), {
    execArgv: ["--import", "tsx", "--expose-gc", ...profiling],
    env: { ...process.env, ...env },
  });
  const [{ url }] = (await once(child, "message")) as [{ url: string }];
  return { child, url };
}
function ask<T>(child: ChildProcess, message: unknown): Promise<T> {
  child.send(message as string);
  return once(child, "message").then(([reply]) => reply as T);
}
const cpuMicros = async (group: readonly Started[]) =>
  (await Promise.all(group.map(({ child }) => ask<Usage>(child, "cpu")))).reduce((sum, u) => sum + u.cpuMicros, 0);
// Each target's processes serve that target alone, so their CPU time over the measured rounds is its own.
const cpuOfAll = async () =>
  Object.fromEntries(
    await Promise.all(names.map(async (name) => [name, await cpuMicros(targets[name].processes)])),
  ) as Record<Target, number>;

const redis = await startRedis();
const fake = await start("./fake-process.ts");
const relayEnv = {
  RELAY_OPENAI_COMPATIBLE_BASE_URL: `${fake.url}/v1`,
  RELAY_DEFAULT_PROVIDER: "openai-compatible",
  RELAY_DEFAULT_MODEL: "bench",
};
// Behind the front: the client's address from its header, the limit shared through Redis.
const behindFront = {
  ...relayEnv,
  RELAY_CLIENT_ADDRESS_HEADER: "x-forwarded-for",
  RELAY_TRUSTED_PROXIES: "127.0.0.1",
  RELAY_REDIS_URL: redis.url,
};
const passThroughEnv = { PASS_THROUGH_TARGET: `${fake.url}/v1/chat/completions` };
const relay = await start("./relay-process.ts", relayEnv);
const relayBuiltInFetch = await start("./relay-process.ts", { ...relayEnv, BENCH_FETCH: "built-in" });
const passThrough = await start("./pass-through-process.ts", passThroughEnv);
const relays = [await start("./relay-process.ts", behindFront), await start("./relay-process.ts", behindFront)];
const passThroughs = [
  await start("./pass-through-process.ts", passThroughEnv),
  await start("./pass-through-process.ts", passThroughEnv),
];
const front = await startFront({ relays: relays.map((r) => r.url), floor: passThroughs.map((p) => p.url) });

/** Each target, the processes whose CPU it spends, and the target whose added time is its floor. */
const targets = {
  direct: { url: `${fake.url}/v1/chat/completions`, processes: [], floor: null },
  "pass-through": { url: passThrough.url, processes: [passThrough], floor: null },
  relay: { url: `${relay.url}/api/chat`, processes: [relay], floor: "pass-through" },
  "relay, built-in fetch": { url: `${relayBuiltInFetch.url}/api/chat`, processes: [relayBuiltInFetch], floor: "relay" },
  "front, 2 pass-through": { url: front.urls.floor!, processes: passThroughs, floor: null },
  "front, 2 relays": { url: `${front.urls.relays}/api/chat`, processes: relays, floor: "front, 2 pass-through" },
} as const satisfies Record<string, { url: string; processes: Started[]; floor: string | null }>;
type Target = keyof typeof targets;
const names = Object.keys(targets) as Target[];

/** Milliseconds from sending the request to the first body bytes; the stream is then read to its end. */
async function timeToFirstRecord(url: string): Promise<number> {
  const started = performance.now();
  const response = await fetch(url, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: turn,
    // A stuck target ends the run with its name instead of holding it up.
    signal: AbortSignal.timeout(120_000),
  });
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
const ms = (value: number) => `${value.toFixed(2)} ms`.padStart(11);
const load = () =>
  loadavg()
    .map((value) => value.toFixed(1))
    .join(" ");

await ask(fake.child, { pieces: [...firstPiece, ...rest] } satisfies FakeReply);
console.log(`time to first record (${Buffer.byteLength(turn)} byte turns; the fake answers at once)`);
console.log("added: over straight to the fake provider; CPU: of the target's own processes, per turn");
for (const [concurrency, rounds] of [
  [1, 300],
  [50, 12],
  [200, 5],
] as const) {
  const loadBefore = load();
  // Rounds alternate between the targets so that a change in the machine's load hits all alike.
  const times = Object.fromEntries(names.map((name) => [name, [] as number[]])) as Record<Target, number[]>;
  const warmUp = Math.ceil(rounds / 4); // JIT, connection pools
  let cpuBefore = await cpuOfAll();
  for (let round = 0; round < warmUp + rounds && Date.now() < deadline; round++) {
    if (round === warmUp) cpuBefore = await cpuOfAll();
    for (const name of names) {
      const batch = await Promise.all(Array.from({ length: concurrency }, () => timeToFirstRecord(targets[name].url)));
      if (round >= warmUp) times[name].push(...batch);
    }
  }
  const cpuAfter = await cpuOfAll();
  const stats = Object.fromEntries(
    names.map((name) => {
      const sorted = times[name].sort((a, b) => a - b);
      return [name, { p50: percentile(sorted, 50), p99: percentile(sorted, 99) }];
    }),
  ) as Record<Target, { p50: number; p99: number }>;
  const added = (name: Target) => ({
    p50: stats[name].p50 - stats.direct.p50,
    p99: stats[name].p99 - stats.direct.p99,
  });
  const cpuPerTurn = (name: Target) => (cpuAfter[name] - cpuBefore[name]) / times[name].length / 1000;
  console.log(
    `\n  ${concurrency} concurrent, ${times.relay.length} samples per target (load average ${loadBefore} → ${load()})`,
  );
  console.log(`    ${"".padEnd(22)}${"p50".padStart(11)}${"p99".padStart(11)}  added p50  added p99  CPU per turn`);
  for (const name of names) {
    const { p50, p99 } = stats[name];
    const more = name === "direct" ? "" : `${ms(added(name).p50)}${ms(added(name).p99)}`;
    const spent = targets[name].processes.length ? ms(cpuPerTurn(name)) : "";
    console.log(`    ${name.padEnd(22)}${ms(p50)}${ms(p99)}${more}${spent}`);
  }
  for (const name of names) {
    const floor = targets[name].floor;
    if (!floor) continue;
    console.log(
      `    ${name} against ${floor}: added p50 ${(added(name).p50 / added(floor).p50).toFixed(2)}×, ` +
        `CPU per turn ${(cpuPerTurn(name) / cpuPerTurn(floor)).toFixed(2)}×`,
    );
  }
}

// Memory: hold streams open (the fake sends one record and waits), then compare with none.
const openStreams = 200;
const idle = await ask<Usage>(relay.child, "usage");
await ask(fake.child, { pieces: firstPiece, hold: true } satisfies FakeReply);
const hangUp = new AbortController();
await Promise.all(
  Array.from({ length: openStreams }, async () => {
    const response = await fetch(targets.relay.url, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: turn,
      signal: hangUp.signal,
    });
    await response.body!.getReader().read();
  }),
);
const busy = await ask<Usage>(relay.child, "usage");
const kib = (bytes: number) => `${(bytes / 1024).toFixed(1)} KiB`;
console.log(
  `\nmemory per open stream (${openStreams} held open, after a collection): ` +
    `heap ${kib((busy.heap - idle.heap) / openStreams)}, rss ${kib((busy.rss - idle.rss) / openStreams)}`,
);

hangUp.abort();
await front.close();
for (const { child } of [relay, relayBuiltInFetch, passThrough, ...relays, ...passThroughs, fake]) {
  child.disconnect();
  await once(child, "exit");
}
await redis.close();
