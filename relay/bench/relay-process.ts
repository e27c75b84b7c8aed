// The relay under measurement, in its own process so that its event loop, CPU time and memory
// are its own. Started by first-record.ts; answers "usage" messages after a garbage collection.
import { configFromEnv } from "../src/config.ts";
import { startRelay } from "../src/server.ts";

const relay = await startRelay({
  config: { ...configFromEnv(process.env), port: 0, rateLimit: { burst: 1_000_000, perMinute: 1_000_000 } },
});
process.send?.({ url: relay.url });
process.on("message", (message) => {
  if (message !== "usage") return;
  globalThis.gc?.();
  const { rss, heapUsed, external } = process.memoryUsage();
  const { user, system } = process.cpuUsage();
  process.send?.({ rss, heap: heapUsed + external, cpuMicros: user + system });
});
process.on("disconnect", () => void relay.close().then(() => process.exit(0)));
