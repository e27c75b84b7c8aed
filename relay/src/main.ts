// Starts the relay from its environment: `npm start` (see README.md for the variables).
import { ConfigError, configFromEnv } from "./config.ts";
import { RedisRateLimiter } from "./redis-rate-limit.ts";
import { startRelay } from "./server.ts";

try {
  const config = configFromEnv(process.env);
  const log = (line: string) => console.log(line);
  if (config.clientAddress.header && config.clientAddress.trustedProxies.length === 0) {
    log(`RELAY_CLIENT_ADDRESS_HEADER is ignored: no RELAY_TRUSTED_PROXIES name the front proxies`);
  }
  // One instance keeps its buckets in memory; many share them through Redis.
  const rateLimiter = config.redisUrl ? new RedisRateLimiter({ url: config.redisUrl, log }) : undefined;
  const relay = await startRelay({ config, log, rateLimiter });
  const builtIn = config.builtIn ? `${config.builtIn.provider} ${config.builtIn.model}` : "none";
  const limits = rateLimiter ? "shared through Redis" : "in memory";
  console.log(`relay listening on ${relay.url} (built-in AI: ${builtIn}; rate limit ${limits})`);
  const stop = () => void Promise.all([relay.close(), rateLimiter?.close()]).then(() => process.exit(0));
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
} catch (error) {
  if (!(error instanceof ConfigError)) throw error;
  console.error(`relay: ${error.message}`);
  process.exit(1);
}
