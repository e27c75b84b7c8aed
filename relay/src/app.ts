// The relay as one Web-standard `Request → Response` handler (a Hono app), so the same code runs
// under Node locally and on serverless platforms. It serves a single route, POST /api/chat.
import type { LanguageModelV3 } from "@ai-sdk/provider";
import { Hono, type Context } from "hono";
import { cors } from "hono/cors";
import { readBodyText } from "./body.ts";
import { parseChatRequest } from "./chat-request.ts";
import type { RelayConfig } from "./config.ts";
import { clientAddressWarnings, clientKey } from "./client-address.ts";
import { chooseModel, type ChosenModel } from "./model-choice.ts";
import { createModel, providerLabel } from "./providers.ts";
import { TokenBucketLimiter, type RateLimit, type RateLimiter } from "./rate-limit.ts";
import { RelayError, errorResponse } from "./relay-error.ts";
import { streamTurn } from "./reply.ts";

export interface RelayOptions {
  config: RelayConfig;
  /** Defaults to an in-memory token bucket; a shared store fits here when running many instances. */
  rateLimiter?: RateLimiter;
  /** How provider calls are made; the platform's own fetch by default. */
  fetch?: typeof fetch;
  /** Whether the platform passes each request's peer address (server.ts does under Node). */
  peerAddresses?: boolean;
  /** One line per turn: status, provider, duration. Never bodies, prompts or keys. */
  log?: (line: string) => void;
}

/** What the platform passes beside each request (server.ts does under Node). */
export interface RelayBindings {
  /** The connected peer's address. */
  peerAddress?: string;
}

type RelayEnv = { Bindings: RelayBindings | undefined };
export type Relay = Hono<RelayEnv>;

const tooMany = "lots of questions in a short time — wait a minute, then ask again";
const budgetSpent =
  "the built-in AI has answered all the questions it can this hour — try again later, or add your own API key in settings";

export function createRelay(options: RelayOptions): Relay {
  const { config } = options;
  for (const line of clientAddressWarnings(config.clientAddress, options.peerAddresses ?? false)) options.log?.(line);
  const limiter = options.rateLimiter ?? new TokenBucketLimiter();
  /** Counts a turn against `key`; a refusal answers 429 with `message` and when to try again. */
  const take = async (key: string, limit: RateLimit, message: string) => {
    const decision = await limiter.take(key, limit);
    if (!decision.allowed) {
      throw new RelayError(429, message, { "retry-after": String(decision.retryAfterSeconds) });
    }
  };
  const perHour = config.builtInTurnsPerHour;
  // One bucket for all clients (its key can't be a client's), refilled over the hour.
  const budget = perHour === null ? null : { burst: perHour, perMinute: perHour / 60 };
  const { header } = config.clientAddress;
  const clientId = (c: Context<RelayEnv>): string =>
    clientKey(config.clientAddress, c.env?.peerAddress, header ? c.req.header(header) : undefined);

  // Building a model object is costly (the provider packages compile their response schemas), so
  // the built-in default's few models are built once; learners' keys are never kept past a turn.
  const builtInModels = new Map<string, LanguageModelV3>();
  const modelFor = (chosen: ChosenModel): LanguageModelV3 => {
    const create = () =>
      createModel(
        chosen.provider,
        { apiKey: chosen.apiKey, baseURL: config.baseUrls[chosen.provider], fetch: options.fetch },
        chosen.model,
      );
    if (!chosen.builtIn) return create();
    let model = builtInModels.get(chosen.model);
    if (!model) builtInModels.set(chosen.model, (model = create()));
    return model;
  };

  const app = new Hono<RelayEnv>();
  app.use(
    "/api/*",
    cors({
      origin: [...config.allowedOrigins],
      allowMethods: ["POST", "OPTIONS"],
      allowHeaders: ["content-type"],
      maxAge: 600,
    }),
  );

  app.post("/api/chat", async (c) => {
    const started = performance.now();
    let provider = "-";
    let response: Response;
    try {
      // Browsers on other sites must not spend the built-in AI's budget through a visitor.
      const origin = c.req.header("origin");
      if (origin !== undefined && !config.allowedOrigins.includes(origin)) {
        throw new RelayError(403, "this relay only answers the Voltwise app");
      }
      const request = parseChatRequest(await readBodyText(c.req.raw, config.maxBodyBytes));
      const chosen = chooseModel(request, config);
      provider = chosen.provider;
      // Every turn counts, each kind in its own bucket: the built-in AI's and the learners' keys'.
      // A client's own limit comes first, so that one client's refused turns don't spend the budget.
      if (chosen.builtIn) {
        await take(`built-in ${clientId(c)}`, config.rateLimit, tooMany);
        if (budget) await take("budget built-in", budget, budgetSpent);
      } else {
        await take(`own-key ${clientId(c)}`, config.ownKeyRateLimit, tooMany);
      }
      response = await streamTurn({
        request,
        model: modelFor(chosen),
        failure: { providerLabel: providerLabel(chosen.provider), model: chosen.model, builtIn: chosen.builtIn },
        timeLimitMs: config.timeLimitMs,
        clientSignal: c.req.raw.signal,
      });
    } catch (error) {
      if (!(error instanceof RelayError)) throw error;
      response = errorResponse(error);
    }
    options.log?.(
      `POST /api/chat ${response.status} ${provider} first byte after ${Math.round(performance.now() - started)} ms`,
    );
    return response;
  });

  // For the front proxy's health check: the instance is up and serving.
  app.get("/health", (c) => c.text("ok"));
  app.notFound((c) => c.json({ error: "not found" }, 404));
  app.onError((error, c) => {
    options.log?.(`POST /api/chat 500 unexpected ${error.name}`);
    return c.json({ error: "the relay ran into an unexpected problem — try again" }, 500);
  });
  return app;
}
