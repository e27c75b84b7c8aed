import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { createRelay } from "../src/app.ts";
import {
  anthropicEvents,
  googleEvents,
  openaiEvents,
  splitPieces,
  startFakeProvider,
  type FakeProvider,
  type UpstreamBody,
} from "./fake-provider.ts";
import { conversation, learner, postChat, testConfig, tools } from "./setup.ts";

const sketch = 'void setup() {\n  pinMode(13, OUTPUT); // "LED"\n}\n';
const expectedRecords =
  '{"t":"text","v":"Hel"}\n' +
  '{"t":"text","v":"lo ✨"}\n' +
  `{"t":"tool","name":"setCode","args":${JSON.stringify({ source: sketch })}}\n` +
  '{"t":"tool","name":"switchTab","args":{"tab":"code"}}\n';

// The same answer (two text pieces, two tool calls) in each protocol family's streaming format,
// with the tool arguments cut into fragments the relay has to put back together.
const sketchJson = JSON.stringify({ source: sketch });
const fragments = [sketchJson.slice(0, 5), sketchJson.slice(5, 21), sketchJson.slice(21)];

const anthropicAnswer = anthropicEvents([
  {
    type: "message_start",
    message: {
      id: "msg_1",
      type: "message",
      role: "assistant",
      model: "claude-test",
      content: [],
      stop_reason: null,
      stop_sequence: null,
      usage: { input_tokens: 12, output_tokens: 1 },
    },
  },
  { type: "content_block_start", index: 0, content_block: { type: "text", text: "" } },
  { type: "content_block_delta", index: 0, delta: { type: "text_delta", text: "Hel" } },
  { type: "ping" },
  { type: "content_block_delta", index: 0, delta: { type: "text_delta", text: "lo ✨" } },
  { type: "content_block_stop", index: 0 },
  {
    type: "content_block_start",
    index: 1,
    content_block: { type: "tool_use", id: "toolu_1", name: "setCode", input: {} },
  },
  { type: "content_block_delta", index: 1, delta: { type: "input_json_delta", partial_json: "" } },
  ...fragments.map((partial_json) => ({
    type: "content_block_delta",
    index: 1,
    delta: { type: "input_json_delta", partial_json },
  })),
  { type: "content_block_stop", index: 1 },
  {
    type: "content_block_start",
    index: 2,
    content_block: { type: "tool_use", id: "toolu_2", name: "switchTab", input: {} },
  },
  { type: "content_block_delta", index: 2, delta: { type: "input_json_delta", partial_json: '{"tab": ' } },
  { type: "content_block_delta", index: 2, delta: { type: "input_json_delta", partial_json: '"code"}' } },
  { type: "content_block_stop", index: 2 },
  { type: "message_delta", delta: { stop_reason: "tool_use", stop_sequence: null }, usage: { output_tokens: 40 } },
  { type: "message_stop" },
]);

const chunk = (delta: object, finish_reason: string | null = null) => ({
  id: "chatcmpl-1",
  object: "chat.completion.chunk",
  created: 1_700_000_000,
  model: "test-model",
  choices: [{ index: 0, delta, finish_reason }],
});
const openaiAnswer = openaiEvents([
  chunk({ role: "assistant", content: "" }),
  chunk({ content: "Hel" }),
  chunk({ content: "lo ✨" }),
  chunk({ tool_calls: [{ index: 0, id: "call_1", type: "function", function: { name: "setCode", arguments: "" } }] }),
  ...fragments.map((args) => chunk({ tool_calls: [{ index: 0, function: { arguments: args } }] })),
  chunk({
    tool_calls: [{ index: 1, id: "call_2", type: "function", function: { name: "switchTab", arguments: '{"tab":' } }],
  }),
  chunk({ tool_calls: [{ index: 1, function: { arguments: '"code"}' } }] }),
  chunk({}, "tool_calls"),
]);

const candidate = (parts: object[], finishReason?: string) => ({
  candidates: [{ content: { role: "model", parts }, index: 0, ...(finishReason ? { finishReason } : {}) }],
});
const googleAnswer = googleEvents([
  candidate([{ text: "Hel" }]),
  candidate([{ text: "lo ✨" }]),
  {
    ...candidate(
      [
        { functionCall: { name: "setCode", args: { source: sketch } } },
        { functionCall: { name: "switchTab", args: { tab: "code" } } },
      ],
      "STOP",
    ),
    usageMetadata: { promptTokenCount: 10, candidatesTokenCount: 5, totalTokenCount: 15 },
  },
]);

const families = [
  {
    provider: "anthropic",
    answer: anthropicAnswer,
    path: "/v1/messages",
    keyHeader: ["x-api-key", "learner-key"],
    toolSchemas: (body?: UpstreamBody) => body?.tools?.map((t) => t.input_schema),
  },
  {
    provider: "openai",
    answer: openaiAnswer,
    path: "/v1/chat/completions",
    keyHeader: ["authorization", "Bearer learner-key"],
    toolSchemas: (body?: UpstreamBody) => body?.tools?.map((t) => t.function?.parameters),
  },
  {
    provider: "openai-compatible",
    answer: openaiAnswer,
    path: "/local/v1/chat/completions",
    keyHeader: ["authorization", "Bearer learner-key"],
    toolSchemas: (body?: UpstreamBody) => body?.tools?.map((t) => t.function?.parameters),
  },
  {
    provider: "google",
    answer: googleAnswer,
    path: "/v1beta/models/test-model:streamGenerateContent?alt=sse",
    keyHeader: ["x-goog-api-key", "learner-key"],
    toolSchemas: undefined, // Gemini takes its own schema dialect; the provider package converts it.
  },
] as const;

describe("the tool form", () => {
  let fake: FakeProvider;
  before(async () => (fake = await startFakeProvider()));
  after(() => fake.close());

  for (const family of families) {
    test(`${family.provider}: streams text and assembled tool calls as NDJSON records`, async () => {
      fake.reply({ pieces: splitPieces(family.answer) });
      const app = createRelay({ config: testConfig(fake.url) });
      const response = await postChat(app, { ...conversation, tools, ...learner(family.provider) });

      assert.equal(response.status, 200);
      assert.equal(response.headers.get("content-type"), "application/x-ndjson");
      assert.equal(await response.text(), expectedRecords);

      const upstream = fake.received.at(-1)!;
      assert.equal(upstream.path, family.path);
      assert.equal(upstream.headers[family.keyHeader[0]], family.keyHeader[1]);
      if (family.toolSchemas) {
        assert.deepEqual(
          family.toolSchemas(upstream.body),
          tools.map((t) => t.parameters),
        );
      }
      assert.ok(JSON.stringify(upstream.body).includes("You are a friendly Arduino tutor."));
      assert.ok(JSON.stringify(upstream.body).includes("blink please"));
    });
  }

  test("without learner settings the built-in default answers with the relay's key", async () => {
    fake.reply({ pieces: anthropicAnswer });
    const app = createRelay({ config: testConfig(fake.url) });
    // A partial record (no key) counts as no settings at all.
    const response = await postChat(app, { ...conversation, tools, provider: "anthropic", model: "claude-test" });

    assert.equal(await response.text(), expectedRecords);
    const upstream = fake.received.at(-1)!;
    assert.equal(upstream.headers["x-api-key"], "relay-key");
    assert.equal(upstream.body?.model, "claude-test");
    // The empty assistant entry (a turn that was only tool calls) is not forwarded.
    assert.deepEqual(upstream.body?.messages, [
      {
        role: "user",
        content: [
          { type: "text", text: "hi" },
          { type: "text", text: "blink please" },
        ],
      },
    ]);
  });

  test("a tool call with unparsable arguments is left out", async () => {
    fake.reply({
      pieces: openaiEvents([
        chunk({ content: "Hi" }),
        chunk({
          tool_calls: [
            { index: 0, id: "call_1", type: "function", function: { name: "switchTab", arguments: '{"tab": code' } },
          ],
        }),
        chunk({}, "tool_calls"),
      ]),
    });
    const app = createRelay({ config: testConfig(fake.url) });
    const response = await postChat(app, { ...conversation, tools, ...learner("openai") });
    assert.equal(await response.text(), '{"t":"text","v":"Hi"}\n');
  });
});

describe("the plain form", () => {
  let fake: FakeProvider;
  before(async () => (fake = await startFakeProvider()));
  after(() => fake.close());

  test("streams the reply as UTF-8 text without tools", async () => {
    fake.reply({ pieces: splitPieces(openaiAnswer.slice(0, 4)).concat(openaiEvents([chunk({}, "stop")])) });
    const app = createRelay({ config: testConfig(fake.url) });
    const response = await postChat(app, { ...conversation, stream: true, ...learner("openai") });

    assert.equal(response.status, 200);
    assert.equal(response.headers.get("content-type"), "text/plain; charset=utf-8");
    assert.equal(await response.text(), "Hello ✨");
    assert.equal(fake.received.at(-1)!.body?.tools, undefined);
  });

  test("an empty tool list is the plain form", async () => {
    fake.reply({ pieces: openaiEvents([chunk({ content: "ok" }), chunk({}, "stop")]) });
    const app = createRelay({ config: testConfig(fake.url) });
    const response = await postChat(app, { ...conversation, tools: [], stream: true, ...learner("openai") });
    assert.equal(await response.text(), "ok");
  });
});
