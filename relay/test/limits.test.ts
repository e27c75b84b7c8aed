import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { createRelay } from "../src/app.ts";
import { nodeFetch } from "../src/node-fetch.ts";
import { TokenBucketLimiter } from "../src/rate-limit.ts";
import { startRelay, type RunningRelay } from "../src/server.ts";
import { openaiEvents, startFakeProvider, type FakeProvider } from "./fake-provider.ts";
import { conversation, learner, postChat, testConfig, tools } from "./setup.ts";

const hel = openaiEvents([
  {
    id: "c",
    object: "chat.completion.chunk",
    created: 1,
    model: "m",
    choices: [{ index: 0, delta: { content: "Hel" }, finish_reason: null }],
  },
]).slice(0, 1);

// How long a step may take before the test calls it hung: far beyond any machine's load, since a
// step that works finishes at once and the deadline only names the step that did not.
const HANG_DEADLINE_MS = 60_000;

function within<T>(ms: number, promise: Promise<T>, what: string): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const late = new Promise<never>(
    (_, reject) => (timer = setTimeout(() => reject(new Error(`${what} took over ${ms} ms`)), ms)),
  );
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

describe("over a real connection", () => {
  let fake: FakeProvider;
  let relay: RunningRelay;
  before(async () => {
    fake = await startFakeProvider();
    relay = await startRelay({ config: testConfig(fake.url) });
  });
  after(async () => {
    await relay.close();
    await fake.close();
  });

  test("a client that hangs up stops the provider's stream", async () => {
    fake.reply({ pieces: hel, hold: true });
    const client = new AbortController();
    const response = await fetch(`${relay.url}/api/chat`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ ...conversation, tools, ...learner("openai") }),
      signal: client.signal,
    });
    const reader = response.body!.getReader();
    assert.equal(new TextDecoder().decode((await reader.read()).value), '{"t":"text","v":"Hel"}\n');
    client.abort();
    await within(HANG_DEADLINE_MS, fake.hungUp, "aborting the upstream request");
  });

  test("a plain reply cut short by the provider reaches the client as a broken connection", async () => {
    // An OpenAI-style error event after the first piece of text.
    fake.reply({ pieces: [...hel, 'data: {"error":{"message":"server overloaded","type":"server_error"}}\n\n'] });
    const response = await fetch(`${relay.url}/api/chat`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ ...conversation, stream: true, ...learner("openai") }),
    });
    assert.equal(response.status, 200);
    await assert.rejects(response.text(), /terminated/);
  });

  test("a declared body over the limit is refused before it is read", async () => {
    const response = await fetch(`${relay.url}/api/chat`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ ...conversation, tools, padding: "x".repeat(100 * 1024) }),
    });
    assert.equal(response.status, 413);
    assert.deepEqual(await response.json(), {
      error: "this conversation has grown too long to send — start a new chat to keep going",
    });
  });
});

for (const [fetchName, fetch] of [
  ["built-in fetch", undefined],
  ["Node fetch", nodeFetch],
] as const) {
  describe(`the time limit (${fetchName})`, () => {
    let fake: FakeProvider;
    before(async () => (fake = await startFakeProvider()));
    after(() => fake.close());
    const config = () => testConfig(fake.url, { timeLimitMs: 300 });

    test("before the answer starts, it is an error response", async () => {
      fake.reply({ pieces: [], hold: true });
      const response = await postChat(createRelay({ config: config(), fetch }), {
        ...conversation,
        tools,
        ...learner("openai"),
      });
      assert.equal(response.status, 504);
      assert.deepEqual(await response.json(), { error: "the AI took too long to answer" });
    });

    test("during the answer, it ends the stream with an error record and stops the provider", async () => {
      const holding = await startFakeProvider();
      holding.reply({ pieces: hel, hold: true });
      // The first piece must arrive before the limit, also on a busy machine; the limit then ends the wait.
      const app = createRelay({ config: testConfig(holding.url, { timeLimitMs: 3000 }), fetch });
      const response = await postChat(app, { ...conversation, tools, ...learner("openai") });
      assert.equal(
        await response.text(),
        '{"t":"text","v":"Hel"}\n{"t":"error","v":"the AI took too long to answer"}\n',
      );
      await within(HANG_DEADLINE_MS, holding.hungUp, "aborting the upstream request");
      await holding.close();
    });
  });
}

describe("the rate limit for the built-in AI", () => {
  test("a token bucket allows a burst, then one turn per refill interval, per client", () => {
    let now = 0;
    const limiter = new TokenBucketLimiter(2, 6, () => now);
    assert.deepEqual([limiter.take("a"), limiter.take("a")], [{ allowed: true }, { allowed: true }]);
    assert.deepEqual(limiter.take("a"), { allowed: false, retryAfterSeconds: 10 });
    assert.deepEqual(limiter.take("b"), { allowed: true });
    now = 4_000;
    assert.deepEqual(limiter.take("a"), { allowed: false, retryAfterSeconds: 6 });
    now = 10_000;
    assert.deepEqual(limiter.take("a"), { allowed: true });
  });

  test("only the most recently seen clients are remembered", () => {
    const limiter = new TokenBucketLimiter(1, 1, () => 0, 2);
    limiter.take("a");
    limiter.take("b");
    limiter.take("c"); // forgets "a"
    assert.deepEqual(limiter.take("a"), { allowed: true });
    assert.equal(limiter.take("c").allowed, false);
  });

  test("a client over its limit is told to wait; learners' own keys are not limited", async () => {
    const fake = await startFakeProvider();
    try {
      fake.reply({ pieces: hel });
      const config = testConfig(fake.url, {
        builtIn: { provider: "openai", model: "gpt-test", apiKey: "relay-key", allowedModels: ["gpt-test"] },
        rateLimit: { burst: 1, perMinute: 1 },
        clientAddressHeader: "x-forwarded-for",
      });
      const app = createRelay({ config });
      // The proxy appends the address it saw; what the client claimed before it doesn't count.
      const from = (address: string) => ({ "x-forwarded-for": `10.9.9.9, ${address}` });
      const builtIn = { ...conversation, tools };
      const answered = async (response: Response) => response.status === 200 && (await response.text()) !== "";

      assert.ok(await answered(await postChat(app, builtIn, from("192.0.2.1"))));
      const limited = await postChat(app, builtIn, from("192.0.2.1"));
      assert.equal(limited.status, 429);
      assert.equal(limited.headers.get("retry-after"), "60");
      assert.deepEqual(await limited.json(), {
        error: "lots of questions in a short time — wait a minute, then ask again",
      });

      assert.ok(await answered(await postChat(app, builtIn, from("192.0.2.2"))));
      assert.ok(await answered(await postChat(app, { ...builtIn, ...learner("openai") }, from("192.0.2.1"))));
    } finally {
      await fake.close();
    }
  });
});
