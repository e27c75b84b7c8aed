import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { configFromEnv } from "../src/config.ts";

describe("settings from the environment", () => {
  test("defaults: loopback port 8787, the app's origins, no built-in AI", () => {
    const config = configFromEnv({});
    assert.equal(config.host, "127.0.0.1");
    assert.equal(config.port, 8787);
    assert.deepEqual(config.allowedOrigins, ["voltwise://app", "http://127.0.0.1:1420", "http://localhost:1420"]);
    assert.equal(config.builtIn, null);
    assert.equal(config.timeLimitMs, 245_000);
    assert.deepEqual(config.baseUrls, {});
  });

  test("a built-in default with extra allowed models and a local model server", () => {
    const config = configFromEnv({
      RELAY_DEFAULT_PROVIDER: "openai-compatible",
      RELAY_DEFAULT_MODEL: "llama3",
      RELAY_DEFAULT_ALLOWED_MODELS: "qwen2, llama3",
      RELAY_OPENAI_COMPATIBLE_BASE_URL: "http://127.0.0.1:11434/v1/",
      RELAY_ALLOWED_ORIGINS: "voltwise://app",
    });
    assert.deepEqual(config.builtIn, {
      provider: "openai-compatible",
      model: "llama3",
      apiKey: "",
      allowedModels: ["llama3", "qwen2"],
    });
    assert.deepEqual(config.baseUrls, { "openai-compatible": "http://127.0.0.1:11434/v1" });
    assert.deepEqual(config.allowedOrigins, ["voltwise://app"]);
  });

  const refused: [string, Record<string, string>, RegExp][] = [
    [
      "a key without a provider",
      { RELAY_DEFAULT_API_KEY: "k" },
      /RELAY_DEFAULT_PROVIDER and RELAY_DEFAULT_MODEL must be set together/,
    ],
    [
      "an unknown provider",
      { RELAY_DEFAULT_PROVIDER: "acme", RELAY_DEFAULT_MODEL: "m", RELAY_DEFAULT_API_KEY: "k" },
      /must be one of anthropic, openai/,
    ],
    [
      "a hosted provider without a key",
      { RELAY_DEFAULT_PROVIDER: "groq", RELAY_DEFAULT_MODEL: "m" },
      /RELAY_DEFAULT_API_KEY must be set/,
    ],
    [
      "a local model server without its URL",
      { RELAY_DEFAULT_PROVIDER: "openai-compatible", RELAY_DEFAULT_MODEL: "m" },
      /needs RELAY_OPENAI_COMPATIBLE_BASE_URL/,
    ],
    ["a port that is not a number", { RELAY_PORT: "eighty" }, /RELAY_PORT must be a whole number/],
    [
      "a base URL that is not http",
      { RELAY_ANTHROPIC_BASE_URL: "file:///etc" },
      /RELAY_ANTHROPIC_BASE_URL must be an http or https URL/,
    ],
  ];
  for (const [name, env, message] of refused) {
    test(`refuses ${name}`, () => assert.throws(() => configFromEnv(env), message));
  }
});
