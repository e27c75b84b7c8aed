import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { createRelay } from "../src/app.ts";
import type { RelayConfig } from "../src/config.ts";
import { RedisRateLimiter } from "../src/redis-rate-limit.ts";
import { openaiText, startFakeProvider, type FakeProvider } from "./fake-provider.ts";
import { startRedis, type TestRedis } from "./redis-server.ts";
import { conversation, postChat, testConfig, tools } from "./setup.ts";

const hi = openaiText("Hi");

describe("the rate limit shared through Redis", () => {
  let fake: FakeProvider;
  let redis: TestRedis;
  const limiters: RedisRateLimiter[] = [];
  before(async () => {
    [fake, redis] = await Promise.all([startFakeProvider(), startRedis()]);
    fake.reply({ pieces: hi });
  });
  after(async () => {
    await Promise.all(limiters.map((limiter) => limiter.close()));
    await Promise.all([fake.close(), redis.close()]);
  });

  /** One relay instance with its own connection to the shared Redis; its log lines land in `log`. */
  async function instance(log: string[] = [], overrides: Partial<RelayConfig> = {}) {
    // A busy machine may answer slowly; only a Redis that is gone should count as gone.
    const limiter = new RedisRateLimiter({ url: redis.url, log: (line) => log.push(line), commandTimeoutMs: 30_000 });
    limiters.push(limiter);
    await limiter.connected();
    const config = testConfig(fake.url, {
      builtIn: { provider: "openai", model: "gpt-test", apiKey: "relay-key", allowedModels: ["gpt-test"] },
      rateLimit: { burst: 3, perMinute: 1 },
      ...overrides,
    });
    const app = createRelay({ config, rateLimiter: limiter });
    return async (peerAddress: string) => {
      const response = await postChat(app, { ...conversation, tools }, {}, { peerAddress });
      await response.text();
      return response.status;
    };
  }

  test("a burst split over two instances is limited as one client", async () => {
    const [a, b] = [await instance(), await instance()];
    const client = "192.0.2.10";
    assert.deepEqual(
      [await a(client), await b(client), await a(client), await b(client), await a(client)],
      [200, 200, 200, 429, 429],
    );
    assert.equal(await b("192.0.2.11"), 200, "another client has a bucket of its own");
  });

  test("the built-in AI's hourly budget is spent by all instances together", async () => {
    const budget = { builtInTurnsPerHour: 3 };
    const [a, b] = [await instance([], budget), await instance([], budget)];
    assert.deepEqual(
      [await a("192.0.2.30"), await b("192.0.2.31"), await a("192.0.2.32"), await b("192.0.2.33")],
      [200, 200, 200, 429],
    );
  });

  test("an instance that loses Redis keeps serving with its own limit and says so once", async () => {
    const log: string[] = [];
    const turn = await instance(log);
    const client = "192.0.2.20";
    assert.equal(await turn(client), 200);
    await redis.stop();
    try {
      // Its own buckets start full: three turns in all, then the limit holds locally.
      assert.deepEqual(
        [await turn(client), await turn(client), await turn(client), await turn(client)],
        [200, 200, 200, 429],
      );
      assert.equal(log.length, 1);
      assert.match(log[0]!, /^rate limit: Redis can't be reached \(.+\); limiting in this instance alone/);
    } finally {
      await redis.start();
    }
    // Once the server is back (empty: it keeps nothing on disk), the instance shares it again.
    const deadline = Date.now() + 60_000;
    while (log.length < 2 && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      await turn("192.0.2.21");
    }
    assert.deepEqual(log.slice(1), ["rate limit: Redis is back; the limit is shared by all instances again"]);
  });
});
