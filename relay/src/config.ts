// The relay's settings, read once from its environment. Nothing here is ever logged: the
// built-in key lives in this object only.
import type { ClientAddressSettings } from "./client-address.ts";
import { isProviderId, providerIds, providerNeedsBaseUrl, type ProviderId } from "./providers.ts";
import type { RateLimit } from "./rate-limit.ts";

/** The provider, model and key that serve requests which carry no learner settings. */
export interface BuiltInDefault {
  provider: ProviderId;
  /** The model used when a request names none; always the first entry of `allowedModels`. */
  model: string;
  apiKey: string;
  /** Models a request may pick for the built-in default (it pays for them). */
  allowedModels: readonly string[];
}

export interface RelayConfig {
  host: string;
  port: number;
  allowedOrigins: readonly string[];
  builtIn: BuiltInDefault | null;
  /** Endpoint overrides per provider (a proxy, a local model server, a test double). */
  baseUrls: Partial<Record<ProviderId, string>>;
  maxBodyBytes: number;
  /** Time to receive one request, its head and body, so that a client sending slowly can't hold a connection. */
  requestTimeLimitMs: number;
  timeLimitMs: number;
  /** Per client, for turns served by the built-in AI (the relay owner pays for those). */
  rateLimit: RateLimit;
  /** Per client, for turns with the learner's own key: higher, but bounded all the same. */
  ownKeyRateLimit: RateLimit;
  /** Turns the built-in AI serves in an hour, all clients together; null for no such budget. */
  builtInTurnsPerHour: number | null;
  clientAddress: ClientAddressSettings;
  /**
   * Whether turns with a learner's own key may go to an address set in RELAY_<PROVIDER>_BASE_URL.
   * Such a server is the operator's (a local model server, a proxy) and may not check keys, so by
   * default a made-up key must not reach it.
   */
  learnerKeysToBaseUrls: boolean;
  /** A Redis server shared by all instances for the rate limit; null keeps it in memory. */
  redisUrl: string | null;
}

/** The desktop app's page. */
const appOrigin = "voltwise://app";
/** The page's development server (`npm --prefix ui run dev`), allowed only in the development start. */
export const developmentOrigins = ["http://127.0.0.1:1420", "http://localhost:1420"];

export class ConfigError extends Error {}

type Env = Record<string, string | undefined>;

export interface StartOptions {
  /** The development start (`npm run dev`, `npm run start:stand-in`). */
  development?: boolean;
}

export function configFromEnv(env: Env, { development = false }: StartOptions = {}): RelayConfig {
  const baseUrls: Partial<Record<ProviderId, string>> = {};
  for (const id of providerIds) {
    const url = text(env, baseUrlVariable(id));
    if (url) baseUrls[id] = checkedUrl(baseUrlVariable(id), url);
  }
  return {
    host: text(env, "RELAY_HOST") || "127.0.0.1",
    port: wholeNumber(env, "RELAY_PORT", 8787, 0),
    allowedOrigins:
      list(env, "RELAY_ALLOWED_ORIGINS") ?? (development ? [appOrigin, ...developmentOrigins] : [appOrigin]),
    builtIn: builtInFromEnv(env, baseUrls),
    baseUrls,
    maxBodyBytes: wholeNumber(env, "RELAY_MAX_BODY_BYTES", 1024 * 1024, 1),
    requestTimeLimitMs: wholeNumber(env, "RELAY_REQUEST_TIME_LIMIT_MS", 60_000, 1),
    timeLimitMs: wholeNumber(env, "RELAY_TIME_LIMIT_MS", 245_000, 1),
    rateLimit: {
      burst: wholeNumber(env, "RELAY_RATE_LIMIT_BURST", 20, 1),
      perMinute: wholeNumber(env, "RELAY_RATE_LIMIT_PER_MINUTE", 6, 1),
    },
    ownKeyRateLimit: {
      burst: wholeNumber(env, "RELAY_OWN_KEY_RATE_LIMIT_BURST", 60, 1),
      perMinute: wholeNumber(env, "RELAY_OWN_KEY_RATE_LIMIT_PER_MINUTE", 30, 1),
    },
    builtInTurnsPerHour: wholeNumber(env, "RELAY_BUILT_IN_TURNS_PER_HOUR", null, 1),
    clientAddress: {
      header: text(env, "RELAY_CLIENT_ADDRESS_HEADER")?.toLowerCase() || null,
      trustedProxies: list(env, "RELAY_TRUSTED_PROXIES") ?? [],
    },
    learnerKeysToBaseUrls: yesNo(env, "RELAY_LEARNER_KEYS_TO_BASE_URLS"),
    redisUrl: redisUrl(env),
  };
}

/** RELAY_ANTHROPIC_BASE_URL, …, RELAY_OPENAI_COMPATIBLE_BASE_URL */
export function baseUrlVariable(id: ProviderId): string {
  return `RELAY_${id.toUpperCase().replace("-", "_")}_BASE_URL`;
}

function builtInFromEnv(env: Env, baseUrls: Partial<Record<ProviderId, string>>): BuiltInDefault | null {
  const provider = text(env, "RELAY_DEFAULT_PROVIDER");
  const model = text(env, "RELAY_DEFAULT_MODEL");
  const apiKey = text(env, "RELAY_DEFAULT_API_KEY") ?? "";
  if (!provider && !model && !apiKey) return null;
  if (!provider || !model) {
    throw new ConfigError("RELAY_DEFAULT_PROVIDER and RELAY_DEFAULT_MODEL must be set together");
  }
  if (!isProviderId(provider)) {
    throw new ConfigError(`RELAY_DEFAULT_PROVIDER must be one of ${providerIds.join(", ")}`);
  }
  if (providerNeedsBaseUrl(provider) && !baseUrls[provider]) {
    throw new ConfigError(`RELAY_DEFAULT_PROVIDER=${provider} needs ${baseUrlVariable(provider)}`);
  }
  // A local model server may need no key; every hosted provider does.
  if (!apiKey && !providerNeedsBaseUrl(provider)) {
    throw new ConfigError("RELAY_DEFAULT_API_KEY must be set with RELAY_DEFAULT_PROVIDER");
  }
  const extra = list(env, "RELAY_DEFAULT_ALLOWED_MODELS") ?? [];
  return { provider, model, apiKey, allowedModels: [model, ...extra.filter((m) => m !== model)] };
}

function text(env: Env, name: string): string | undefined {
  return env[name]?.trim() || undefined;
}

function list(env: Env, name: string): string[] | undefined {
  const value = text(env, name);
  return value
    ?.split(",")
    .map((item) => item.trim())
    .filter(Boolean);
}

function wholeNumber<Fallback extends number | null>(
  env: Env,
  name: string,
  fallback: Fallback,
  min: number,
): number | Fallback {
  const value = text(env, name);
  if (value === undefined) return fallback;
  const number = Number(value);
  if (!Number.isSafeInteger(number) || number < min) {
    throw new ConfigError(`${name} must be a whole number of at least ${min}`);
  }
  return number;
}

function yesNo(env: Env, name: string): boolean {
  const value = text(env, name)?.toLowerCase();
  if (value === undefined || value === "false") return false;
  if (value === "true") return true;
  throw new ConfigError(`${name} must be true or false`);
}

function redisUrl(env: Env): string | null {
  const value = text(env, "RELAY_REDIS_URL");
  if (value === undefined) return null;
  // The address may hold a password, so the message never repeats it.
  if (!/^rediss?:\/\/[^/]/.test(value)) throw new ConfigError("RELAY_REDIS_URL must be a redis:// or rediss:// URL");
  return value;
}

function checkedUrl(name: string, value: string): string {
  try {
    const url = new URL(value);
    if (url.protocol === "http:" || url.protocol === "https:") return value.replace(/\/+$/, "");
  } catch {
    // reported below
  }
  throw new ConfigError(`${name} must be an http or https URL`);
}
