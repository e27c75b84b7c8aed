// Per-client limit on turns served with the built-in default (the relay owner pays for those).
// The interface is asynchronous so that a store shared by many relay instances can implement it.

export type RateDecision = { allowed: true } | { allowed: false; retryAfterSeconds: number };

export interface RateLimiter {
  take(clientId: string): RateDecision | Promise<RateDecision>;
}

interface Bucket {
  tokens: number;
  updatedMs: number;
}

/**
 * In-memory token bucket per client: `burst` turns at once, refilled at `perMinute`. Only the
 * most recently seen `maxClients` buckets are kept; a forgotten client starts again with a full
 * bucket, which bounds memory at the cost of a little generosity under an address flood.
 */
export class TokenBucketLimiter implements RateLimiter {
  private readonly buckets = new Map<string, Bucket>();
  private readonly refillPerMs: number;

  constructor(
    private readonly burst: number,
    perMinute: number,
    private readonly nowMs: () => number = () => performance.now(),
    private readonly maxClients = 100_000,
  ) {
    this.refillPerMs = perMinute / 60_000;
  }

  take(clientId: string): RateDecision {
    const now = this.nowMs();
    const bucket = this.buckets.get(clientId) ?? { tokens: this.burst, updatedMs: now };
    bucket.tokens = Math.min(this.burst, bucket.tokens + (now - bucket.updatedMs) * this.refillPerMs);
    bucket.updatedMs = now;
    // Re-inserting keeps the map in least-recently-seen order for eviction.
    this.buckets.delete(clientId);
    this.buckets.set(clientId, bucket);
    if (this.buckets.size > this.maxClients) {
      const oldest = this.buckets.keys().next().value;
      if (oldest !== undefined) this.buckets.delete(oldest);
    }
    if (bucket.tokens >= 1) {
      bucket.tokens -= 1;
      return { allowed: true };
    }
    return { allowed: false, retryAfterSeconds: Math.ceil((1 - bucket.tokens) / this.refillPerMs / 1000) };
  }
}
