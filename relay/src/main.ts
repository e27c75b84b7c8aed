// Starts the relay from its environment: `npm start` (see README.md for the variables).
import { ConfigError, configFromEnv } from "./config.ts";
import { startRelay } from "./server.ts";

try {
  const config = configFromEnv(process.env);
  const relay = await startRelay({ config, log: (line) => console.log(line) });
  const builtIn = config.builtIn ? `${config.builtIn.provider} ${config.builtIn.model}` : "none";
  console.log(`relay listening on ${relay.url} (built-in AI: ${builtIn})`);
  const stop = () => void relay.close().then(() => process.exit(0));
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
} catch (error) {
  if (!(error instanceof ConfigError)) throw error;
  console.error(`relay: ${error.message}`);
  process.exit(1);
}
