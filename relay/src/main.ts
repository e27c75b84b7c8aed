// Starts the relay from its environment: `npm start`, or `npm run dev` (the `--development`
// argument) for the development start, which also answers the page's development server (see
// README.md for the variables).
import { ConfigError, configFromEnv, developmentOrigins } from "./config.ts";
import { RedisRateLimiter } from "./redis-rate-limit.ts";
import { startRelay } from "./server.ts";

try {
  const development = process.argv.slice(2).includes("--development");
  const config = configFromEnv(process.env, { development });
  const log = (line: string) => console.log(line);
  if (development) log(`development start: also answering ${developmentOrigins.join(", ")}`);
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
