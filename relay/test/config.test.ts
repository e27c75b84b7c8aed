import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { configFromEnv } from "../src/config.ts";

describe("settings from the environment", () => {
  test("defaults: loopback port 8787, the app's origin, no built-in AI", () => {
    const config = configFromEnv({});
    assert.equal(config.host, "127.0.0.1");
    assert.equal(config.port, 8787);
    assert.deepEqual(config.allowedOrigins, ["voltwise://app"]);
    assert.equal(config.builtInTurnsPerHour, null);
    assert.equal(config.requestTimeLimitMs, 60_000);
    assert.equal(config.builtIn, null);
    assert.equal(config.timeLimitMs, 245_000);
    assert.deepEqual(config.baseUrls, {});
    assert.deepEqual(config.clientAddress, { header: null, trustedProxies: [] });
    assert.equal(config.learnerKeysToBaseUrls, false);
    assert.equal(config.redisUrl, null);
  });

  test("the development start also allows the page's development server", () => {
    const app = "voltwise://app";
    const page = ["http://127.0.0.1:1420", "http://localhost:1420"];
    assert.deepEqual(configFromEnv({}, { development: true }).allowedOrigins, [app, ...page]);
    // Origins set outright are used as they are, in either start.
    const chosen = { RELAY_ALLOWED_ORIGINS: "voltwise://app, https://tutor.example" };
    assert.deepEqual(configFromEnv(chosen).allowedOrigins, [app, "https://tutor.example"]);
    assert.deepEqual(configFromEnv(chosen, { development: true }).allowedOrigins, [app, "https://tutor.example"]);
  });

  test("a front proxy, limits per kind of turn and a shared Redis", () => {
    const config = configFromEnv({
      RELAY_CLIENT_ADDRESS_HEADER: "X-Forwarded-For",
      RELAY_TRUSTED_PROXIES: "127.0.0.1, ::1",
      RELAY_RATE_LIMIT_BURST: "5",
      RELAY_BUILT_IN_TURNS_PER_HOUR: "500",
      RELAY_OWN_KEY_RATE_LIMIT_PER_MINUTE: "90",
      RELAY_LEARNER_KEYS_TO_BASE_URLS: "true",
      RELAY_REDIS_URL: "redis://127.0.0.1:6390/2",
    });
    assert.deepEqual(config.clientAddress, { header: "x-forwarded-for", trustedProxies: ["127.0.0.1", "::1"] });
    assert.deepEqual(config.rateLimit, { burst: 5, perMinute: 6 });
    assert.deepEqual(config.ownKeyRateLimit, { burst: 60, perMinute: 90 });
    assert.equal(config.builtInTurnsPerHour, 500);
    assert.equal(config.learnerKeysToBaseUrls, true);
    assert.equal(config.redisUrl, "redis://127.0.0.1:6390/2");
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
    ["a yes-or-no setting that is neither", { RELAY_LEARNER_KEYS_TO_BASE_URLS: "yes" }, /must be true or false/],
    [
      "a Redis address of another kind, without repeating it",
      { RELAY_REDIS_URL: "http://user:secret@cache" },
      /^(?!.*secret).*RELAY_REDIS_URL must be a redis:\/\/ or rediss:\/\/ URL/,
    ],
  ];
  for (const [name, env, message] of refused) {
    test(`refuses ${name}`, () => assert.throws(() => configFromEnv(env), message));
  }
});
