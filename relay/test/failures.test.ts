import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { createRelay } from "../src/app.ts";
import { nodeFetch } from "../src/node-fetch.ts";
import { anthropicEvents, openaiEvents, startFakeProvider, type FakeProvider } from "./fake-provider.ts";
import { conversation, learner, postChat, testConfig, tools } from "./setup.ts";

const anthropicError = (type: string, message: string) => JSON.stringify({ type: "error", error: { type, message } });

// Provider calls go through the platform's fetch, or under Node through the relay's own lean one
// (server.ts); both must report every failure alike.
for (const [fetchName, fetch] of [
  ["built-in fetch", undefined],
  ["Node fetch", nodeFetch],
] as const) {
  describe(`provider failures before the answer starts (${fetchName})`, () => {
    let fake: FakeProvider;
    before(async () => (fake = await startFakeProvider()));
    after(() => fake.close());

    const cases = [
      {
        name: "401 with the provider's error body, learner's key",
        reply: {
          status: 401,
          contentType: "application/json",
          pieces: [anthropicError("authentication_error", "invalid x-api-key")],
        },
        who: learner("anthropic"),
        status: 401,
        error: "Anthropic did not accept this API key",
      },
      {
        name: "401 on the built-in key is the relay owner's problem",
        reply: {
          status: 401,
          contentType: "application/json",
          pieces: [anthropicError("authentication_error", "invalid x-api-key")],
        },
        who: {},
        status: 502,
        error: "the built-in AI's own key was refused — add your own API key in settings for now",
      },
      {
        name: "500 with an HTML page",
        reply: {
          status: 500,
          contentType: "text/html",
          pieces: ["<html><body><h1>Internal Server Error</h1></body></html>"],
        },
        who: learner("openai"),
        status: 502,
        error: "OpenAI is having trouble right now — try again in a few minutes",
      },
      {
        name: "404 for an unknown model",
        reply: {
          status: 404,
          contentType: "application/json",
          pieces: [
            JSON.stringify({
              error: {
                message: "The model `gpt-9` does not exist",
                type: "invalid_request_error",
                code: "model_not_found",
              },
            }),
          ],
        },
        who: learner("openai", "gpt-9"),
        status: 404,
        error: "OpenAI has no model called “gpt-9”",
      },
      {
        name: "429 on the learner's key",
        reply: {
          status: 429,
          contentType: "application/json",
          pieces: [anthropicError("rate_limit_error", "Number of requests has exceeded your rate limit")],
        },
        who: learner("anthropic"),
        status: 429,
        error: "Anthropic says this key asked too often or ran out of credit — wait a minute, or check the account",
      },
      {
        name: "400 keeps the provider's own explanation",
        reply: {
          status: 400,
          contentType: "application/json",
          pieces: [anthropicError("invalid_request_error", "prompt is too long: 250000 tokens > 200000 maximum.")],
        },
        who: learner("anthropic"),
        status: 400,
        error: "Anthropic refused the request: prompt is too long: 250000 tokens > 200000 maximum",
      },
    ];

    for (const c of cases) {
      test(c.name, async () => {
        fake.reply(c.reply);
        const app = createRelay({ config: testConfig(fake.url), fetch });
        const response = await postChat(app, { ...conversation, tools, ...c.who });
        assert.equal(response.status, c.status);
        assert.match(response.headers.get("content-type") ?? "", /^application\/json/);
        assert.deepEqual(await response.json(), { error: c.error });
      });
    }

    test("a provider nobody answers at", async () => {
      const gone = await startFakeProvider();
      await gone.close();
      const app = createRelay({ config: testConfig(gone.url), fetch });
      const response = await postChat(app, { ...conversation, stream: true, ...learner("google") });
      assert.equal(response.status, 502);
      assert.deepEqual(await response.json(), { error: "couldn't connect to Google — try again in a few minutes" });
    });
  });

  describe(`provider failures after the answer started (${fetchName})`, () => {
    const started = {
      type: "message_start",
      message: {
        id: "m",
        type: "message",
        role: "assistant",
        model: "claude-test",
        content: [],
        stop_reason: null,
        stop_sequence: null,
        usage: { input_tokens: 1, output_tokens: 1 },
      },
    };
    const hel = [
      started,
      { type: "content_block_start", index: 0, content_block: { type: "text", text: "" } },
      { type: "content_block_delta", index: 0, delta: { type: "text_delta", text: "Hel" } },
    ];
    const overloaded = { type: "error", error: { type: "overloaded_error", message: "Overloaded" } };
    let fake: FakeProvider;
    before(async () => (fake = await startFakeProvider()));
    after(() => fake.close());

    test("an error event ends the NDJSON stream with an error record", async () => {
      fake.reply({ pieces: anthropicEvents([...hel, overloaded]) });
      const app = createRelay({ config: testConfig(fake.url), fetch });
      const response = await postChat(app, { ...conversation, tools });
      assert.equal(response.status, 200);
      assert.equal(
        await response.text(),
        '{"t":"text","v":"Hel"}\n{"t":"error","v":"Anthropic stopped partway through the answer: Overloaded"}\n',
      );
    });

    test("a dropped connection ends the NDJSON stream with an error record", async () => {
      const dropping = await startFakeProvider();
      dropping.reply({
        pieces: openaiEvents([
          {
            id: "c",
            object: "chat.completion.chunk",
            created: 1,
            model: "m",
            choices: [{ index: 0, delta: { content: "Hel" }, finish_reason: null }],
          },
        ]).slice(0, 1),
        hold: true,
      });
      const app = createRelay({ config: testConfig(dropping.url), fetch });
      const response = await postChat(app, { ...conversation, tools, ...learner("openai") });
      const reader = response.body!.getReader();
      assert.equal(new TextDecoder().decode((await reader.read()).value), '{"t":"text","v":"Hel"}\n');
      await dropping.close();
      let rest = "";
      for (let r = await reader.read(); !r.done; r = await reader.read()) rest += new TextDecoder().decode(r.value);
      assert.equal(rest, '{"t":"error","v":"OpenAI stopped partway through the answer"}\n');
    });

    test("the plain form breaks its stream instead of passing a cut reply off as complete", async () => {
      fake.reply({ pieces: anthropicEvents([...hel, overloaded]) });
      const app = createRelay({ config: testConfig(fake.url), fetch });
      const response = await postChat(app, { ...conversation, stream: true });
      assert.equal(response.status, 200);
      await assert.rejects(response.text(), /Anthropic stopped partway through the answer: Overloaded/);
    });
  });
}

describe("requests the relay refuses itself", () => {
  let fake: FakeProvider;
  before(async () => (fake = await startFakeProvider()));
  after(() => fake.close());

  const cases: {
    name: string;
    body: unknown;
    config?: object;
    headers?: Record<string, string>;
    status: number;
    error: string;
  }[] = [
    {
      name: "not JSON",
      body: "{system:",
      status: 400,
      error: "the relay did not understand the request (it is not JSON)",
    },
    {
      name: "a JSON list",
      body: "[]",
      status: 400,
      error: "the relay did not understand the request (it is not a JSON object)",
    },
    {
      name: "no messages",
      body: { system: "s", messages: [], stream: true },
      status: 400,
      error:
        "the relay did not understand the request (messages must be a non-empty list of user and assistant messages)",
    },
    {
      name: "a message with another role",
      body: { system: "s", messages: [{ role: "system", content: "x" }], stream: true },
      status: 400,
      error:
        "the relay did not understand the request (messages must be a non-empty list of user and assistant messages)",
    },
    {
      name: "a tool without parameters",
      body: { ...conversation, tools: [{ name: "run", description: "Run it." }] },
      status: 400,
      error:
        "the relay did not understand the request (tools must be a list of tools with a name, a description and parameters)",
    },
    {
      name: "neither tools nor stream: true",
      body: conversation,
      status: 400,
      error: "the relay did not understand the request (send tools, or stream: true for a plain answer)",
    },
    {
      name: "an unknown provider",
      body: { ...conversation, tools, ...learner("acme") },
      status: 400,
      error: "this relay doesn't know the AI provider “acme” — choose another one in settings",
    },
    {
      name: "the local model server when none is set up",
      body: { ...conversation, tools, ...learner("openai-compatible") },
      config: { baseUrls: {} },
      status: 400,
      error: "this relay doesn't know the AI provider “openai-compatible” — choose another one in settings",
    },
    {
      name: "a learner's key for the operator's own server",
      body: { ...conversation, tools, ...learner("openai-compatible") },
      config: { learnerKeysToBaseUrls: false },
      status: 400,
      error: "this relay can't take your own key for the local model server — choose another provider in settings",
    },
    {
      name: "a learner's key for a provider the operator sends to another address",
      body: { ...conversation, tools, ...learner("anthropic") },
      config: { learnerKeysToBaseUrls: false },
      status: 400,
      error: "this relay can't take your own key for Anthropic — choose another provider in settings",
    },
    {
      name: "no learner settings and no built-in AI",
      body: { ...conversation, tools },
      config: { builtIn: null },
      status: 503,
      error: "there is no built-in AI here yet — choose an AI provider and add its API key in settings",
    },
    {
      name: "a model off the built-in allow-list",
      body: { ...conversation, tools, model: "claude-opus-expensive" },
      status: 400,
      error: "the built-in AI can't use the model “claude-opus-expensive” — add your own API key in settings to use it",
    },
    {
      name: "another provider without a key",
      body: { ...conversation, tools, provider: "openai", model: "gpt-4o" },
      status: 400,
      error: "the built-in AI doesn't use OpenAI — add your own API key in settings to use it",
    },
    {
      name: "a body over the size limit",
      body: { ...conversation, tools, padding: "x".repeat(2000) },
      config: { maxBodyBytes: 1000 },
      status: 413,
      error: "this conversation has grown too long to send — start a new chat to keep going",
    },
    {
      name: "a web page from another site",
      body: { ...conversation, tools },
      headers: { origin: "https://games.example" },
      status: 403,
      error: "this relay only answers the Voltwise app",
    },
  ];

  for (const c of cases) {
    test(c.name, async () => {
      const app = createRelay({ config: testConfig(fake.url, c.config) });
      const response = await postChat(app, c.body, c.headers);
      assert.equal(response.status, c.status);
      assert.deepEqual(await response.json(), { error: c.error });
      assert.equal(fake.received.length, 0, "the provider must not be contacted");
    });
  }
});

describe("CORS", () => {
  const app = createRelay({ config: testConfig("http://127.0.0.1:9") });
  const preflight = (origin: string) =>
    app.request("/api/chat", {
      method: "OPTIONS",
      headers: { origin, "access-control-request-method": "POST", "access-control-request-headers": "content-type" },
    }) as Promise<Response>;

  test("the app's origin may call the relay", async () => {
    const response = await preflight("voltwise://app");
    assert.equal(response.headers.get("access-control-allow-origin"), "voltwise://app");
    assert.match(response.headers.get("access-control-allow-headers") ?? "", /content-type/);
  });

  test("other origins get no permission", async () => {
    const response = await preflight("https://games.example");
    assert.equal(response.headers.get("access-control-allow-origin"), null);
  });
});
