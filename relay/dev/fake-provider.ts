// A stand-in local model server for trying the relay and the app without a real provider. It
// speaks the OpenAI Chat Completions streaming format on 127.0.0.1 and answers every turn with
// "You said: ⟨the last user message⟩" in a few pieces. A message "/tool NAME {json}" makes it call
// that tool instead (when the request offers tools).
//   npm run fake-provider            (port 8788, or FAKE_PROVIDER_PORT)
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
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

interface ChatBody {
  messages?: { role: string; content: unknown }[];
  tools?: unknown[];
}

function answer(body: ChatBody): object[] {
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

async function serve(req: IncomingMessage, res: ServerResponse): Promise<void> {
  let text = "";
  for await (const piece of req) text += piece;
  if (req.method !== "POST" || !req.url?.endsWith("/chat/completions")) {
    res.writeHead(404, { "content-type": "application/json" }).end('{"error":{"message":"not found"}}');
    return;
  }
  let body: ChatBody;
  try {
    body = JSON.parse(text) as ChatBody;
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
}

// A request that fails half-way (the client left) ends its connection instead of the process.
const server = createServer((req, res) => {
  serve(req, res).catch(() => res.destroy());
});

server.listen(port, "127.0.0.1", () => console.log(`fake provider on http://127.0.0.1:${port}/v1`));
