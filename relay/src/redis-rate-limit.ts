// The rate limit kept in Redis, so that it holds across every instance of the relay: a client's
// turns count against one bucket whichever instance serves them. When Redis cannot be reached,
// the instance keeps serving with buckets of its own (a client may then get its limit once per
// instance) and says so once in its log, and once more when Redis is back.
import { Redis, type Result } from "ioredis";
import { TokenBucketLimiter, type RateDecision, type RateLimit, type RateLimiter } from "./rate-limit.ts";

// One token bucket per key, read and updated in one step on the server and timed by the server's
// clock, so instances neither race nor need agreeing clocks. An idle bucket expires once it
// would be full again. Answers {1, 0} or {0, seconds to wait}.
const takeToken = `
local burst = tonumber(ARGV[1])
local per_ms = tonumber(ARGV[2]) / 60000
local clock = redis.call('TIME')
local now = tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)
local saved = redis.call('HMGET', KEYS[1], 'tokens', 'at')
local tokens = tonumber(saved[1]) or burst
local at = tonumber(saved[2]) or now
tokens = math.min(burst, tokens + math.max(0, now - at) * per_ms)
local allowed = 0
if tokens >= 1 then
  tokens = tokens - 1
  allowed = 1
end
redis.call('HSET', KEYS[1], 'tokens', tostring(tokens), 'at', tostring(now))
redis.call('PEXPIRE', KEYS[1], math.ceil((burst - tokens) / per_ms) + 1000)
if allowed == 1 then return {1, 0} end
return {0, math.ceil((1 - tokens) / per_ms / 1000)}
`;

declare module "ioredis" {
  interface RedisCommander<Context> {
    takeToken(key: string, burst: number, perMinute: number): Result<[number, number], Context>;
  }
}

export interface RedisRateLimiterOptions {
  url: string;
  log: (line: string) => void;
  /** How long a turn waits for Redis before it counts in this instance's buckets instead. */
  commandTimeoutMs?: number;
}

export class RedisRateLimiter implements RateLimiter {
  private readonly redis: Redis;
  private readonly local = new TokenBucketLimiter();
  private usingLocal = false;

  constructor(private readonly options: RedisRateLimiterOptions) {
    this.redis = new Redis(options.url, {
      // A turn never waits for Redis to come back: it is limited locally meanwhile.
      enableOfflineQueue: false,
      maxRetriesPerRequest: 0,
      commandTimeout: options.commandTimeoutMs ?? 1000,
      retryStrategy: (attempt) => Math.min(attempt * 200, 2000), // keep reconnecting
      keyPrefix: "voltwise:relay:rate:",
    });
    // Reported once through take(); ioredis would otherwise print every failed reconnection.
    this.redis.on("error", () => {});
    this.redis.defineCommand("takeToken", { numberOfKeys: 1, lua: takeToken });
  }

  /** Resolves once the connection is up (tests and start-up wait for it; turns never do). */
  async connected(): Promise<void> {
    if (this.redis.status !== "ready") await new Promise((resolve) => this.redis.once("ready", resolve));
  }

  async take(key: string, limit: RateLimit): Promise<RateDecision> {
    let answer: [number, number];
    try {
      answer = await this.redis.takeToken(key, limit.burst, limit.perMinute);
    } catch (error) {
      if (!this.usingLocal) {
        this.usingLocal = true;
        const reason = error instanceof Error ? error.message : String(error);
        this.options.log(
          `rate limit: Redis can't be reached (${reason}); limiting in this instance alone until it is back`,
        );
      }
      return this.local.take(key, limit);
    }
    if (this.usingLocal) {
      this.usingLocal = false;
      this.options.log("rate limit: Redis is back; the limit is shared by all instances again");
    }
    const [allowed, retryAfterSeconds] = answer;
    return allowed === 1 ? { allowed: true } : { allowed: false, retryAfterSeconds };
  }

  async close(): Promise<void> {
    await this.redis.quit().catch(() => this.redis.disconnect());
  }
}
