import assert from "node:assert/strict";
import { connect } from "node:net";
import { after, before, describe, test } from "node:test";
import { createRelay, type Relay } from "../src/app.ts";
import { addressGroup, type ClientAddressSettings } from "../src/client-address.ts";
import type { RelayConfig } from "../src/config.ts";
import { nodeFetch } from "../src/node-fetch.ts";
import { TokenBucketLimiter } from "../src/rate-limit.ts";
import { startRelay, type RunningRelay } from "../src/server.ts";
import { openaiText, startFakeProvider, type FakeProvider } from "./fake-provider.ts";
import { conversation, learner, postChat, testConfig, tools, within } from "./setup.ts";

const hel = openaiText("Hel").slice(0, 1);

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
    const { hungUp } = fake.reply({ pieces: hel, hold: true });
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
    await within(hungUp, "aborting the upstream request");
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

  test("a Host header that no URL can hold does not stop the relay", async () => {
    const { port } = new URL(relay.url);
    const socket = connect(Number(port), "127.0.0.1");
    socket.write("POST /api/chat HTTP/1.1\r\nHost: a b\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    let answer = "";
    for await (const chunk of socket) answer += String(chunk);
    assert.match(answer, /^HTTP\/1\.1 400 /);
    const next = await fetch(`${relay.url}/api/chat`, { method: "POST", body: "{}" });
    assert.equal(next.status, 400, "the relay still answers");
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
      const { hungUp } = fake.reply({ pieces: hel, hold: true });
      // The first piece must arrive before the limit, also on a busy machine; the limit then ends the wait.
      const app = createRelay({ config: testConfig(fake.url, { timeLimitMs: 3000 }), fetch });
      const response = await postChat(app, { ...conversation, tools, ...learner("openai") });
      assert.equal(
        await response.text(),
        '{"t":"text","v":"Hel"}\n{"t":"error","v":"the AI took too long to answer"}\n',
      );
      await within(hungUp, "aborting the upstream request");
    });
  });
}

describe("the rate limit", () => {
  const limit = { burst: 2, perMinute: 6 };

  test("a token bucket allows a burst, then one turn per refill interval, per key", () => {
    let now = 0;
    const limiter = new TokenBucketLimiter(() => now);
    assert.deepEqual([limiter.take("a", limit), limiter.take("a", limit)], [{ allowed: true }, { allowed: true }]);
    assert.deepEqual(limiter.take("a", limit), { allowed: false, retryAfterSeconds: 10 });
    assert.deepEqual(limiter.take("b", limit), { allowed: true });
    now = 4_000;
    assert.deepEqual(limiter.take("a", limit), { allowed: false, retryAfterSeconds: 6 });
    now = 10_000;
    assert.deepEqual(limiter.take("a", limit), { allowed: true });
  });

  test("only the most recently seen clients are remembered", () => {
    const one = { burst: 1, perMinute: 1 };
    const limiter = new TokenBucketLimiter(() => 0, 2);
    limiter.take("a", one);
    limiter.take("b", one);
    limiter.take("c", one); // forgets "a"
    assert.deepEqual(limiter.take("a", one), { allowed: true });
    assert.equal(limiter.take("c", one).allowed, false);
  });

  describe("per client, through the relay", () => {
    let fake: FakeProvider;
    before(async () => {
      fake = await startFakeProvider();
      fake.reply({ pieces: hel });
    });
    after(() => fake.close());

    const proxy = "10.0.0.5";
    const relay = (overrides: Partial<RelayConfig> = {}) =>
      createRelay({
        config: testConfig(fake.url, {
          builtIn: { provider: "openai", model: "gpt-test", apiKey: "relay-key", allowedModels: ["gpt-test"] },
          rateLimit: { burst: 1, perMinute: 1 },
          ownKeyRateLimit: { burst: 2, perMinute: 1 },
          clientAddress: { header: "x-forwarded-for", trustedProxies: [proxy] },
          ...overrides,
        }),
      });
    const builtIn = { ...conversation, tools };
    const ownKey = { ...builtIn, ...learner("openai") };
    /** A turn from `peer`, optionally with the X-Forwarded-For it sends; answers the status. */
    const turn = async (app: Relay, body: object, peer: string, forwardedFor?: string) => {
      const headers: Record<string, string> = forwardedFor ? { "x-forwarded-for": forwardedFor } : {};
      const response = await postChat(app, body, headers, { peerAddress: peer });
      await response.text();
      return response.status;
    };

    test("a client over its limit is told to wait", async () => {
      const app = relay();
      assert.equal(await turn(app, builtIn, "192.0.2.1"), 200);
      const limited = await postChat(app, builtIn, {}, { peerAddress: "192.0.2.1" });
      assert.equal(limited.status, 429);
      assert.equal(limited.headers.get("retry-after"), "60");
      assert.deepEqual(await limited.json(), {
        error: "lots of questions in a short time — wait a minute, then ask again",
      });
      assert.equal(await turn(app, builtIn, "192.0.2.2"), 200);
    });

    test("turns with the learner's own key have a bucket of their own, higher but bounded", async () => {
      const app = relay();
      assert.equal(await turn(app, builtIn, "192.0.2.1"), 200);
      assert.equal(await turn(app, builtIn, "192.0.2.1"), 429);
      // Any key, even a made-up one, is limited: two turns, then no more.
      assert.deepEqual(
        [
          await turn(app, { ...ownKey, apiKey: "made-up-1" }, "192.0.2.1"),
          await turn(app, { ...ownKey, apiKey: "made-up-2" }, "192.0.2.1"),
          await turn(app, { ...ownKey, apiKey: "made-up-3" }, "192.0.2.1"),
        ],
        [200, 200, 429],
      );
    });

    test("the forwarded address counts only when the trusted front proxy passes it", async () => {
      const app = relay();
      // Behind the proxy, the last entry is the address the proxy saw; the client wrote the rest.
      assert.equal(await turn(app, builtIn, proxy, "198.51.100.7, 192.0.2.1"), 200);
      assert.equal(await turn(app, builtIn, proxy, "198.51.100.8, 192.0.2.1"), 429);
      assert.equal(await turn(app, builtIn, proxy, "192.0.2.2"), 200);
      // Straight from a client, the header is ignored: a fresh claim per turn gets no fresh bucket.
      assert.equal(await turn(app, builtIn, "192.0.2.9", "203.0.113.1"), 200);
      assert.equal(await turn(app, builtIn, "192.0.2.9", "203.0.113.2"), 429);
    });

    test("a forwarded address counts without the port the proxy adds to it", async () => {
      const app = relay();
      assert.equal(await turn(app, builtIn, proxy, "192.0.2.1:50001"), 200);
      assert.equal(await turn(app, builtIn, proxy, "192.0.2.1:50002"), 429);
      assert.equal(await turn(app, builtIn, proxy, "192.0.2.1"), 429);
      assert.equal(await turn(app, builtIn, proxy, "[2001:db8:1:2::a]:50001"), 200);
      assert.equal(await turn(app, builtIn, proxy, "[2001:db8:1:2::b]:50002"), 429);
    });

    test("the built-in AI's turns of all clients share an hourly budget; own keys don't count", async () => {
      const app = relay({ rateLimit: { burst: 10, perMinute: 10 }, builtInTurnsPerHour: 2 });
      assert.equal(await turn(app, builtIn, "192.0.2.1"), 200);
      assert.equal(await turn(app, builtIn, "192.0.2.2"), 200);
      const spent = await postChat(app, builtIn, {}, { peerAddress: "192.0.2.3" });
      assert.equal(spent.status, 429);
      assert.equal(spent.headers.get("retry-after"), "1800");
      assert.deepEqual(await spent.json(), {
        error:
          "the built-in AI has answered all the questions it can this hour — try again later, or add your own API key in settings",
      });
      assert.equal(await turn(app, ownKey, "192.0.2.3"), 200);
    });

    test("IPv6 clients are limited per /64 network", async () => {
      const app = relay();
      assert.equal(await turn(app, builtIn, "2001:db8:1:2::a"), 200);
      assert.equal(await turn(app, builtIn, "2001:db8:1:2:ffff:1:2:3"), 429);
      assert.equal(await turn(app, builtIn, proxy, "2001:db8:1:2::b"), 429);
      assert.equal(await turn(app, builtIn, "2001:db8:1:3::a"), 200);
    });
  });

  test("start-up warnings name the setting when callers would share a bucket", () => {
    const cases: [string, ClientAddressSettings, boolean, RegExp | null][] = [
      [
        "a platform that passes no peer address, without a header",
        { header: null, trustedProxies: [] },
        false,
        /^rate limit: every caller shares one bucket, since .+; set RELAY_CLIENT_ADDRESS_HEADER/,
      ],
      ["a platform that passes its header", { header: "cf-connecting-ip", trustedProxies: [] }, false, null],
      ["peer addresses alone", { header: null, trustedProxies: [] }, true, null],
      [
        "trusted proxies without a header",
        { header: null, trustedProxies: ["127.0.0.1"] },
        true,
        /^rate limit: the callers behind 127\.0\.0\.1 share one bucket; set RELAY_CLIENT_ADDRESS_HEADER/,
      ],
      [
        "a header without trusted proxies",
        { header: "x-forwarded-for", trustedProxies: [] },
        true,
        /^rate limit: RELAY_CLIENT_ADDRESS_HEADER is ignored: set RELAY_TRUSTED_PROXIES/,
      ],
      ["a header from trusted proxies", { header: "x-forwarded-for", trustedProxies: ["127.0.0.1"] }, true, null],
    ];
    for (const [name, clientAddress, peerAddresses, warning] of cases) {
      const lines: string[] = [];
      createRelay({
        config: testConfig("http://127.0.0.1:9", { clientAddress }),
        peerAddresses,
        log: (line) => lines.push(line),
      });
      if (warning) {
        assert.equal(lines.length, 1, name);
        assert.match(lines[0]!, warning, name);
      } else assert.deepEqual(lines, [], name);
    }
  });

  test("addresses group by IPv4 address and IPv6 /64 network", () => {
    const cases: [string, string][] = [
      ["192.0.2.1", "192.0.2.1"],
      ["::ffff:192.0.2.1", "192.0.2.1"],
      ["2001:db8:1:2::a", "2001:db8:1:2::/64"],
      ["2001:0DB8:0001:0002:0:0:0:a", "2001:db8:1:2::/64"],
      ["[2001:db8:1:2::a]", "2001:db8:1:2::/64"],
      ["fe80::1%eth0", "fe80:0:0:0::/64"],
      ["2001:db8::", "2001:db8:0:0::/64"],
      ["::1", "0:0:0:0::/64"],
      ["64:ff9b::192.0.2.1", "64:ff9b:0:0::/64"],
      ["192.0.2.1:50001", "192.0.2.1"],
      ["[2001:db8:1:2::a]:443", "2001:db8:1:2::/64"],
      // A bare IPv6 address ends in a group, never a port.
      ["2001:db8:1:2::80", "2001:db8:1:2::/64"],
      ["1:2:3:4:5:6:7:8", "1:2:3:4::/64"],
      ["not an address", "not an address"],
      ["1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7:8:9"],
    ];
    for (const [address, group] of cases) assert.equal(addressGroup(address), group, address);
  });
});
