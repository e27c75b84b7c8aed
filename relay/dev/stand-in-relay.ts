// The relay with the stand-in model server as its built-in AI, in one process, so the app's tutor
// answers without any provider account: `npm run start:stand-in`, a development start (it passes
// `--development` on, as `npm run dev` does). The relay starts as src/main.ts does, with its other
// settings from the environment (RELAY_PORT=0 picks a free port; the tests do that and read the
// address from the "relay listening on" line).
import { startStandInModel } from "./stand-in-model.ts";

const model = await startStandInModel(0);
Object.assign(process.env, {
  RELAY_DEFAULT_PROVIDER: "openai-compatible",
  RELAY_DEFAULT_MODEL: "fake",
  RELAY_OPENAI_COMPATIBLE_BASE_URL: model.baseUrl,
});
await import("../src/main.ts");
