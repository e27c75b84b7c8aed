// Per-client limit on turns: a token bucket per key, `burst` turns at once, refilled at `perMinute`.
// The interface is asynchronous so that a store shared by many relay instances can implement it
// (redis-rate-limit.ts).

export interface RateLimit {
  burst: number;
  perMinute: number;
}

export type RateDecision = { allowed: true } | { allowed: false; retryAfterSeconds: number };

export interface RateLimiter {
  take(key: string, limit: RateLimit): RateDecision | Promise<RateDecision>;
}

interface Bucket {
  tokens: number;
  updatedMs: number;
}

/**
 * The buckets in this instance's memory. Only the most recently seen `maxClients` buckets are
 * kept; a forgotten client starts again with a full bucket, which bounds memory at the cost of a
 * little generosity under an address flood.
 */
export class TokenBucketLimiter implements RateLimiter {
  private readonly buckets = new Map<string, Bucket>();

  constructor(
    private readonly nowMs: () => number = () => performance.now(),
    private readonly maxClients = 100_000,
  ) {}

  take(key: string, { burst, perMinute }: RateLimit): RateDecision {
    const refillPerMs = perMinute / 60_000;
    const now = this.nowMs();
    const bucket = this.buckets.get(key) ?? { tokens: burst, updatedMs: now };
    bucket.tokens = Math.min(burst, bucket.tokens + (now - bucket.updatedMs) * refillPerMs);
    bucket.updatedMs = now;
    // Re-inserting keeps the map in least-recently-seen order for eviction.
    this.buckets.delete(key);
    this.buckets.set(key, bucket);
    if (this.buckets.size > this.maxClients) {
      const oldest = this.buckets.keys().next().value;
      if (oldest !== undefined) this.buckets.delete(oldest);
    }
    if (bucket.tokens >= 1) {
      bucket.tokens -= 1;
      return { allowed: true };
    }
    return { allowed: false, retryAfterSeconds: Math.ceil((1 - bucket.tokens) / refillPerMs / 1000) };
  }
}
