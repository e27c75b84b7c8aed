// The relay with the stand-in model server as its built-in AI, in one process, so the app's tutor
// answers without any provider account: `npm run start:stand-in`. The relay's other settings come
// from the environment as usual (RELAY_PORT=0 picks a free port; the tests do that and read the
// address from the "relay listening on" line).
import { ConfigError, configFromEnv } from "../src/config.ts";
import { startRelay } from "../src/server.ts";
import { startStandInModel } from "./stand-in-model.ts";

try {
  const model = await startStandInModel(0);
  const config = configFromEnv({
    ...process.env,
    RELAY_DEFAULT_PROVIDER: "openai-compatible",
    RELAY_DEFAULT_MODEL: "fake",
    RELAY_OPENAI_COMPATIBLE_BASE_URL: model.baseUrl,
  });
  const relay = await startRelay({ config, log: (line) => console.log(line) });
  console.log(`relay listening on ${relay.url} (built-in AI: the stand-in model server)`);
  const stop = () => process.exit(0);
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
} catch (error) {
  if (!(error instanceof ConfigError)) throw error;
  console.error(`relay: ${error.message}`);
  process.exit(1);
}
