// One relay instance under measurement, in its own process so that its event loop, CPU time and
// memory are its own. Started by first-record.ts with its settings in the environment (a shared
// Redis among them); the rate limit is set out of reach, so every turn is served.
// BENCH_FETCH=built-in makes its provider calls with Node's built-in fetch.
import { configFromEnv } from "../src/config.ts";
import { nodeFetch } from "../src/node-fetch.ts";
import { RedisRateLimiter } from "../src/redis-rate-limit.ts";
import { startRelay } from "../src/server.ts";
import { answerUsageRequests } from "./usage.ts";

const config = configFromEnv(process.env);
const unlimited = { burst: 1_000_000, perMinute: 1_000_000 };
const rateLimiter = config.redisUrl
  ? new RedisRateLimiter({ url: config.redisUrl, log: (line) => console.error(line) })
  : undefined;
await rateLimiter?.connected();
const relay = await startRelay({
  config: { ...config, port: 0, rateLimit: unlimited, ownKeyRateLimit: unlimited },
  rateLimiter,
  fetch: process.env.BENCH_FETCH === "built-in" ? fetch : nodeFetch,
});
process.send?.({ url: relay.url });
answerUsageRequests();
process.on("disconnect", () => void Promise.all([relay.close(), rateLimiter?.close()]).then(() => process.exit(0)));
