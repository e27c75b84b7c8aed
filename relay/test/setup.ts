// Shared test pieces: a relay configuration pointed at a fake provider, a small tool list in the
// app's style, a helper that posts a turn straight into the Web-standard handler, and a deadline
// for a step that could hang.
import type { Relay, RelayBindings } from "../src/app.ts";
import type { RelayConfig } from "../src/config.ts";
import type { ProviderId } from "../src/providers.ts";

export const tools = [
  {
    name: "setCode",
    description: "Replace the code in the editor with a complete Arduino sketch.",
    parameters: {
      type: "object",
      properties: { source: { type: "string", description: "the full .ino sketch" } },
      required: ["source"],
      additionalProperties: false,
    },
  },
  {
    name: "switchTab",
    description: "Show the circuit or the code.",
    parameters: {
      type: "object",
      properties: { tab: { type: "string", enum: ["circuit", "code"] } },
      required: ["tab"],
      additionalProperties: false,
    },
  },
];

export const conversation = {
  system: "You are a friendly Arduino tutor.",
  messages: [
    { role: "user", content: "hi" },
    { role: "assistant", content: "" },
    { role: "user", content: "blink please" },
  ],
};

/** Provider endpoints as the provider packages expect them, served by one fake at `url`. */
export function fakeBaseUrls(url: string): Partial<Record<ProviderId, string>> {
  return {
    anthropic: `${url}/v1`,
    openai: `${url}/v1`,
    google: `${url}/v1beta`,
    mistral: `${url}/v1`,
    groq: `${url}/openai/v1`,
    xai: `${url}/v1`,
    deepseek: `${url}`,
    "openai-compatible": `${url}/local/v1`,
  };
}

export function testConfig(url: string, overrides: Partial<RelayConfig> = {}): RelayConfig {
  return {
    host: "127.0.0.1",
    port: 0,
    allowedOrigins: ["voltwise://app"],
    builtIn: { provider: "anthropic", model: "claude-test", apiKey: "relay-key", allowedModels: ["claude-test"] },
    baseUrls: fakeBaseUrls(url),
    maxBodyBytes: 64 * 1024,
    requestTimeLimitMs: 60_000,
    timeLimitMs: 10_000,
    rateLimit: { burst: 100, perMinute: 60 },
    ownKeyRateLimit: { burst: 100, perMinute: 60 },
    builtInTurnsPerHour: null,
    clientAddress: { header: null, trustedProxies: [] },
    // The fakes stand in for every provider at a configured address.
    learnerKeysToBaseUrls: true,
    redisUrl: null,
    ...overrides,
  };
}

export function postChat(
  app: Relay,
  body: unknown,
  headers: Record<string, string> = {},
  bindings: RelayBindings = {},
): Promise<Response> {
  return app.request(
    "/api/chat",
    {
      method: "POST",
      headers: { "content-type": "application/json", ...headers },
      body: typeof body === "string" ? body : JSON.stringify(body),
    },
    bindings,
  ) as Promise<Response>;
}

export const learner = (provider: string, model = "test-model") => ({ provider, model, apiKey: "learner-key" });

/**
 * The promise, or a failure naming `what` after a minute: far beyond any machine's load, since a
 * step that works finishes at once and the deadline only names the step that did not.
 */
export function within<T>(promise: Promise<T>, what: string): Promise<T> {
  const ms = 60_000;
  let timer: NodeJS.Timeout | undefined;
  const late = new Promise<never>(
    (_, reject) => (timer = setTimeout(() => reject(new Error(`${what} took over ${ms} ms`)), ms)),
  );
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}
