// The relay as an operator starts it (`npm start`) and as a developer does (`npm run dev`).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { startRelayProcess, type RelayProcess } from "./relay-process.ts";

const turn = JSON.stringify({ system: "", messages: [{ role: "user", content: "hi" }], stream: true });
const post = (relay: RelayProcess, origin: string) =>
  fetch(`${relay.url}/api/chat`, {
    method: "POST",
    headers: { "content-type": "application/json", origin },
    body: turn,
  });

describe("npm start and npm run dev", () => {
  let production: RelayProcess;
  let development: RelayProcess;
  before(async () => {
    // Behind a front proxy that passes no client address: every caller has the proxy's.
    [production, development] = await Promise.all([
      startRelayProcess({ RELAY_TRUSTED_PROXIES: "127.0.0.1" }),
      startRelayProcess({}, ["--development"]),
    ]);
  });
  after(() => Promise.all([production?.stop(), development?.stop()]));

  test("only the development start answers the page's development server; both answer the app", async () => {
    for (const origin of ["http://127.0.0.1:1420", "http://localhost:1420"]) {
      assert.equal((await post(production, origin)).status, 403, origin);
      // No built-in AI is set up: past the origin check, the answer says so.
      assert.equal((await post(development, origin)).status, 503, origin);
    }
    assert.equal((await post(production, "voltwise://app")).status, 503);
    assert.equal((await post(development, "voltwise://app")).status, 503);
    assert.match(development.output(), /^development start: also answering http:\/\/127\.0\.0\.1:1420/m);
    assert.doesNotMatch(production.output(), /development/);
  });

  test("says at start-up when callers would share one rate-limit bucket", () => {
    assert.match(production.output(), /^rate limit: the callers behind 127\.0\.0\.1 share one bucket/m);
    assert.doesNotMatch(development.output(), /^rate limit:/m);
  });

  test("answers the front proxy's health check", async () => {
    const response = await fetch(`${production.url}/health`);
    assert.equal(response.status, 200);
    assert.equal(await response.text(), "ok");
  });
});
