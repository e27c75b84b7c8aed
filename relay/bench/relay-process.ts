// The relay under measurement, in its own process so that its event loop, CPU time and memory
// are its own. Started by first-record.ts; answers "usage" messages after a garbage collection.
import { configFromEnv } from "../src/config.ts";
import { startRelay } from "../src/server.ts";
import { answerUsageRequests } from "./usage.ts";

const relay = await startRelay({
  config: { ...configFromEnv(process.env), port: 0, rateLimit: { burst: 1_000_000, perMinute: 1_000_000 } },
});
process.send?.({ url: relay.url });
answerUsageRequests();
process.on("disconnect", () => void relay.close().then(() => process.exit(0)));
