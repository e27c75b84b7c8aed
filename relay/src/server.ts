// Runs the relay under Node with @hono/node-server (local development, containers).
import { serve, type Http2Bindings, type HttpBindings, type ServerType } from "@hono/node-server";
import { getConnInfo } from "@hono/node-server/conninfo";
import type { AddressInfo } from "node:net";
import { createRelay, type RelayOptions } from "./app.ts";

export interface RunningRelay {
  url: string;
  close(): Promise<void>;
}

export function startRelay(options: RelayOptions): Promise<RunningRelay> {
  const app = createRelay({ peerAddress: (c) => getConnInfo(c).remote.address, ...options });
  const fetch = async (request: Request, env: HttpBindings | Http2Bindings): Promise<Response> =>
    resetOnFailure(await app.fetch(request, env), env);
  return new Promise((resolve) => {
    const server: ServerType = serve(
      { fetch, hostname: options.config.host, port: options.config.port },
      (info: AddressInfo) => {
        resolve({
          url: `http://${info.family === "IPv6" ? `[${info.address}]` : info.address}:${info.port}`,
          close: () =>
            new Promise<void>((done) => {
              if ("closeAllConnections" in server) server.closeAllConnections();
              server.close(() => done());
            }),
        });
      },
    );
  });
}

/**
 * A reply body that fails part-way must not end like a complete one. The Node adapter would
 * finish the chunked body with an error text, so the connection is reset here first.
 */
function resetOnFailure(response: Response, env: HttpBindings | Http2Bindings): Response {
  if (!response.body) return response;
  const reader = response.body.getReader();
  const body = new ReadableStream<Uint8Array>({
    async pull(controller) {
      try {
        const { done, value } = await reader.read();
        if (done) controller.close();
        else controller.enqueue(value);
      } catch {
        env.outgoing.destroy();
        controller.close();
      }
    },
    cancel: (reason) => reader.cancel(reason),
  });
  return new Response(body, { status: response.status, headers: response.headers });
}
