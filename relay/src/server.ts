// Runs the relay under Node with @hono/node-server (local development, containers).
import { serve, type ServerType } from "@hono/node-server";
import { getConnInfo } from "@hono/node-server/conninfo";
import type { AddressInfo } from "node:net";
import { createRelay, type RelayOptions } from "./app.ts";

export interface RunningRelay {
  url: string;
  close(): Promise<void>;
}

export function startRelay(options: RelayOptions): Promise<RunningRelay> {
  const app = createRelay({ peerAddress: (c) => getConnInfo(c).remote.address, ...options });
  return new Promise((resolve) => {
    const server: ServerType = serve(
      { fetch: app.fetch, hostname: options.config.host, port: options.config.port },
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
