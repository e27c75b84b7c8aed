// Runs the relay's Web-standard handler under Node (local development, containers, one process
// per core behind a front proxy). A small adapter of our own rather than a general one: it builds
// the Request once, sends the status and headers together with the first piece of the answer, and
// resets the connection when an answer breaks off, so a cut reply never ends like a complete one.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { createRelay, type RelayOptions } from "./app.ts";
import { nodeFetch } from "./node-fetch.ts";

export interface RunningRelay {
  url: string;
  close(): Promise<void>;
}

export function startRelay(options: RelayOptions): Promise<RunningRelay> {
  const app = createRelay({ fetch: nodeFetch, ...options });
  const server = createServer((incoming, outgoing) => {
    const hangUp = new AbortController();
    outgoing.once("close", () => {
      if (!outgoing.writableFinished) hangUp.abort();
    });
    const request = toRequest(incoming, hangUp.signal);
    if (!request) return void outgoing.writeHead(400).end();
    Promise.resolve(app.fetch(request, { peerAddress: incoming.socket.remoteAddress }))
      .then((response) => send(response, outgoing))
      .catch(() => outgoing.destroy());
  });
  // Front proxies keep idle connections open for a while; Node's 5 s default would race with
  // their reuse of a pooled connection.
  server.keepAliveTimeout = 65_000;
  return new Promise((resolve) => {
    server.listen(options.config.port, options.config.host, () => {
      const info = server.address() as AddressInfo;
      resolve({
        url: `http://${info.family === "IPv6" ? `[${info.address}]` : info.address}:${info.port}`,
        close: () =>
          new Promise<void>((done) => {
            server.closeAllConnections();
            server.close(() => done());
          }),
      });
    });
  });
}

/** The Web-standard request, or null when the request line or a header can't make one. */
function toRequest(incoming: IncomingMessage, signal: AbortSignal): Request | null {
  // The handler routes by path alone; the client's Host header never goes into the URL.
  const path = incoming.url ?? "";
  if (!path.startsWith("/")) return null;
  const method = incoming.method ?? "GET";
  const hasBody = method !== "GET" && method !== "HEAD";
  try {
    const headers = new Headers();
    const raw = incoming.rawHeaders;
    for (let i = 0; i < raw.length; i += 2) headers.append(raw[i]!, raw[i + 1]!);
    return new Request(`http://relay${path}`, {
      method,
      headers,
      signal,
      body: hasBody ? bodyStream(incoming) : null,
      // @ts-expect-error Node's fetch needs this for a streamed body; the DOM typings lack it.
      duplex: "half",
    });
  } catch {
    return null;
  }
}

function bodyStream(incoming: IncomingMessage): ReadableStream<Uint8Array> {
  return new ReadableStream<Uint8Array>({
    start(controller) {
      incoming.on("data", (chunk: Buffer) => {
        controller.enqueue(chunk);
        if ((controller.desiredSize ?? 0) <= 0) incoming.pause();
      });
      incoming.once("end", () => controller.close());
      incoming.once("error", (error) => controller.error(error));
    },
    pull() {
      incoming.resume();
    },
    cancel() {
      incoming.resume(); // drain what the client still sends, so the answer can go out
    },
  });
}

async function send(response: Response, outgoing: ServerResponse): Promise<void> {
  const headers: Record<string, string> = {};
  response.headers.forEach((value, name) => (headers[name] = value));
  outgoing.writeHead(response.status, headers);
  if (!response.body) return void outgoing.end();
  const reader = response.body.getReader();
  outgoing.once("close", () => void reader.cancel().catch(() => {}));
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return void outgoing.end();
      if (outgoing.destroyed) return;
      // Node sends the headers with the first piece, and pieces written in the same tick together.
      if (!outgoing.write(value)) await drained(outgoing);
    }
  } catch {
    // The answer broke off: reset the connection instead of ending the body normally.
    outgoing.destroy();
  }
}

function drained(outgoing: ServerResponse): Promise<void> {
  return new Promise((resume) => {
    const done = () => {
      outgoing.off("drain", done).off("close", done);
      resume();
    };
    outgoing.once("drain", done).once("close", done);
  });
}
