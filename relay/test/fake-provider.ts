// A local stand-in for a provider's HTTP API on 127.0.0.1 (random port). Each test scripts the
// next reply: a status, headers and body pieces written one by one so that the relay sees them
// as separate network chunks. It records what it received and notices early hang-ups, each
// against the script whose reply was cut short.
import { createServer, type IncomingHttpHeaders, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface FakeReply {
  status?: number;
  contentType?: string;
  /** Written in order, each as its own chunk. */
  pieces: string[];
  /** Keep the response open after the last piece (until the client leaves or the server closes). */
  hold?: boolean;
}

/** The parts of a provider request's JSON body that the tests look at. */
export interface UpstreamBody {
  model?: string;
  messages?: unknown;
  tools?: { input_schema?: unknown; function?: { parameters?: unknown } }[];
}

export interface ReceivedRequest {
  path: string;
  headers: IncomingHttpHeaders;
  body: UpstreamBody | undefined;
}

/** A scripted reply as the fake serves it from now on. */
export interface Scripted {
  /** Resolves when a client leaves before a reply of this script was complete. */
  hungUp: Promise<void>;
}

export interface FakeProvider {
  url: string;
  received: ReceivedRequest[];
  /** Scripts the reply to every request from now on, until the next call. */
  reply(next: FakeReply): Scripted;
  close(): Promise<void>;
}

export async function startFakeProvider(): Promise<FakeProvider> {
  const received: ReceivedRequest[] = [];
  let next = script({ status: 500, pieces: ["no reply scripted"] });

  async function serve(req: IncomingMessage, res: ServerResponse): Promise<void> {
    let text = "";
    for await (const chunk of req) text += chunk;
    const body = text ? (JSON.parse(text) as UpstreamBody) : undefined;
    received.push({ path: req.url ?? "", headers: req.headers, body });
    const { reply, noticeHangUp } = next;
    let finished = false;
    res.on("close", () => {
      if (!finished) noticeHangUp();
    });
    res.writeHead(reply.status ?? 200, { "content-type": reply.contentType ?? "text/event-stream" });
    res.flushHeaders();
    for (const piece of reply.pieces) {
      if (res.destroyed) return;
      res.write(piece);
      await new Promise((resolve) => setTimeout(resolve, 2));
    }
    if (reply.hold) return;
    finished = true;
    res.end();
  }

  // A request that fails half-way ends its connection; the test then sees the relay's failure.
  const server = createServer((req, res) => {
    serve(req, res).catch(() => res.destroy());
  });
  // Real providers keep idle connections for a minute or more; Node's 5 s default races with the
  // client's reuse of a pooled connection on a busy machine.
  server.keepAliveTimeout = 65_000;
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    received,
    reply: (reply) => {
      next = script(reply);
      return { hungUp: next.hungUp };
    },
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/** A reply script with the hang-up of its own requests. */
function script(reply: FakeReply) {
  let noticeHangUp = () => {};
  const hungUp = new Promise<void>((resolve) => (noticeHangUp = resolve));
  return { reply, hungUp, noticeHangUp };
}

/** Anthropic Messages stream: `event:` lines naming each data object's type. */
export function anthropicEvents(events: object[]): string[] {
  return events.map((event) => `event: ${(event as { type: string }).type}\ndata: ${JSON.stringify(event)}\n\n`);
}

/** OpenAI Chat Completions stream (also Groq, DeepSeek, xAI and local model servers). */
export function openaiEvents(chunks: object[]): string[] {
  return [...chunks.map((chunk) => `data: ${JSON.stringify(chunk)}\n\n`), "data: [DONE]\n\n"];
}

/** An OpenAI-compatible stream whose one chunk says `text`, then its end. */
export function openaiText(text: string): string[] {
  return openaiEvents([
    {
      id: "c",
      object: "chat.completion.chunk",
      created: 1,
      model: "m",
      choices: [{ index: 0, delta: { content: text }, finish_reason: null }],
    },
  ]);
}

/** Gemini streamGenerateContent with alt=sse. */
export function googleEvents(chunks: object[]): string[] {
  return chunks.map((chunk) => `data: ${JSON.stringify(chunk)}\r\n\r\n`);
}

/** Splits every piece in two, so lines and JSON objects also arrive cut in the middle. */
export function splitPieces(pieces: string[]): string[] {
  return pieces.flatMap((piece) => [piece.slice(0, piece.length >> 1), piece.slice(piece.length >> 1)]);
}
