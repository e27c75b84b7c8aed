// The relay under measurement, in its own process so that its event loop and memory are its
// own. Started by first-record.ts; answers "memory" messages with its usage after a collection.
import { configFromEnv } from "../src/config.ts";
import { startRelay } from "../src/server.ts";

const relay = await startRelay({
  config: { ...configFromEnv(process.env), port: 0, rateLimit: { burst: 1_000_000, perMinute: 1_000_000 } },
});
process.send?.({ url: relay.url });
process.on("message", (message) => {
  if (message !== "memory") return;
  globalThis.gc?.();
  const { rss, heapUsed, external } = process.memoryUsage();
  process.send?.({ rss, heap: heapUsed + external });
});
process.on("disconnect", () => void relay.close().then(() => process.exit(0)));
