// The fake provider in its own process, so that neither the client nor the relay shares its
// event loop. The parent scripts its reply through IPC messages.
import { startFakeProvider, type FakeReply } from "../test/fake-provider.ts";

const fake = await startFakeProvider();
process.send?.({ url: fake.url });
process.on("message", (reply: FakeReply) => {
  fake.reply(reply);
  // Replies must not pile up in the recorder over thousands of turns.
  fake.received.length = 0;
  process.send?.("ok");
});
process.on("disconnect", () => void fake.close().then(() => process.exit(0)));
