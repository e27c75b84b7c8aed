import assert from "node:assert/strict";
import { after, test } from "node:test";
import { startStandInModel } from "../dev/stand-in-model.ts";

// The stand-in model serves the page and desktop tests; its "/hold" must never hold a reply for
// good, however soon the "/release" follows the first piece.
test(
  "a reply held half-way goes on when the release is sent as soon as its first piece arrives",
  { timeout: 60_000 },
  async () => {
    const model = await startStandInModel(0);
    after(() => model.close());
    const post = (content: string) =>
      fetch(`${model.baseUrl}/chat/completions`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ messages: [{ role: "user", content }], stream: true }),
      });
    const held = await post("/hold one two three four five six seven eight");
    const reader = held.body!.pipeThrough(new TextDecoderStream()).getReader();
    let text = (await reader.read()).value ?? "";
    assert.equal((await post("/release")).status, 200);
    for (let read = await reader.read(); !read.done; read = await reader.read()) text += read.value;
    assert.match(text, /"eight"/);
    assert.match(text, /data: \[DONE\]/);
  },
);
