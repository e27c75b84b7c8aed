// A stand-in local model server for trying the relay and the app without a real provider. It
// speaks the OpenAI Chat Completions streaming format on 127.0.0.1 and answers every turn with
// "You said: ⟨the last user message⟩" in a few pieces. A message "/tool NAME {json}" makes it call
// that tool instead (when the request offers tools).
//   npm run fake-provider            (port 8788, or FAKE_PROVIDER_PORT)
import { createServer } from "node:http";
import { openaiEvents } from "../test/fake-provider.ts";

const port = Number(process.env.FAKE_PROVIDER_PORT ?? 8788);
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const chunk = (delta: object, finish_reason: string | null = null) => ({
  id: "chatcmpl-fake",
  object: "chat.completion.chunk",
  created: Math.floor(Date.now() / 1000),
  model: "fake",
  choices: [{ index: 0, delta, finish_reason }],
});

function answer(body: { messages?: { role: string; content: unknown }[]; tools?: unknown[] }): object[] {
  const last = [...(body.messages ?? [])].reverse().find((m) => m.role === "user");
  const said = typeof last?.content === "string" ? last.content : "";
  const call = /^\/tool (\w+)\s*(\{.*\})?\s*$/s.exec(said);
  if (call && body.tools?.length) {
    const args = call[2] ?? "{}";
    const half = args.length >> 1;
    return [
      chunk({ role: "assistant", content: "On it! " }),
      chunk({
        tool_calls: [
          { index: 0, id: "call_fake", type: "function", function: { name: call[1], arguments: args.slice(0, half) } },
        ],
      }),
      chunk({ tool_calls: [{ index: 0, function: { arguments: args.slice(half) } }] }),
      chunk({}, "tool_calls"),
    ];
  }
  const words = `You said: ${said}`.split(/(?<= )/);
  return [
    chunk({ role: "assistant", content: "" }),
    ...words.map((word) => chunk({ content: word })),
    chunk({}, "stop"),
  ];
}

const server = createServer(async (req, res) => {
  let text = "";
  for await (const piece of req) text += piece;
  if (req.method !== "POST" || !req.url?.endsWith("/chat/completions")) {
    res.writeHead(404, { "content-type": "application/json" }).end('{"error":{"message":"not found"}}');
    return;
  }
  let body;
  try {
    body = JSON.parse(text);
  } catch {
    res.writeHead(400, { "content-type": "application/json" }).end('{"error":{"message":"body is not JSON"}}');
    return;
  }
  res.writeHead(200, { "content-type": "text/event-stream" });
  for (const event of openaiEvents(answer(body))) {
    if (res.destroyed) return;
    res.write(event);
    await pause(40);
  }
  res.end();
});

server.listen(port, "127.0.0.1", () => console.log(`fake provider on http://127.0.0.1:${port}/v1`));
