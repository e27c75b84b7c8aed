// Runs the relay's Web-standard handler under Node (local development, containers, one process
// per core behind a front proxy) through Hono's Node adapter. It streams the answer as it comes,
// resets the connection when an answer breaks off (so a cut reply never ends like a complete one),
// aborts the request's signal when the client leaves, and reads and drops what a client still
// sends after an early answer.
import { serve } from "@hono/node-server";
import type { AddressInfo } from "node:net";
import { createRelay, type RelayOptions } from "./app.ts";
import { nodeFetch } from "./node-fetch.ts";

export interface RunningRelay {
  url: string;
  close(): Promise<void>;
}

export function startRelay(options: RelayOptions): Promise<RunningRelay> {
  const app = createRelay({ fetch: nodeFetch, peerAddresses: true, ...options });
  const { host, port, requestTimeLimitMs } = options.config;
  return new Promise((resolve) => {
    const server = serve(
      {
        fetch: (request, env) => app.fetch(request, { peerAddress: env.incoming.socket.remoteAddress }),
        hostname: host,
        port,
        serverOptions: {
          // A client that sends its request slowly is answered 408 and disconnected once the limit
          // has passed; Node looks for such clients every quarter of the limit (at most every 30 s).
          requestTimeout: requestTimeLimitMs,
          headersTimeout: requestTimeLimitMs,
          connectionsCheckingInterval: Math.min(30_000, Math.ceil(requestTimeLimitMs / 4)),
          // Front proxies keep idle connections open for a while; Node's 5 s default would race
          // with their reuse of a pooled connection.
          keepAliveTimeout: 65_000,
        },
      },
      (info: AddressInfo) =>
        resolve({
          url: `http://${info.family === "IPv6" ? `[${info.address}]` : info.address}:${info.port}`,
          close: () =>
            new Promise<void>((done) => {
              if ("closeAllConnections" in server) server.closeAllConnections();
              server.close(() => done());
            }),
        }),
    );
  });
}
