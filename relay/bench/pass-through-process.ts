// The floor for any relay on this machine: a bare Node HTTP proxy that pipes each request to the
// fake provider and its answer straight back, with no parsing at all. Started by first-record.ts.
import { createServer, request } from "node:http";
import type { AddressInfo } from "node:net";
import { answerUsageRequests } from "./usage.ts";

const upstream = new URL(process.env.PASS_THROUGH_TARGET ?? "");
const server = createServer((req, res) => {
  const forward = request(
    { host: upstream.hostname, port: upstream.port, path: upstream.pathname, method: "POST", headers: req.headers },
    (answer) => {
      res.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(res);
    },
  );
  forward.on("error", () => res.destroy());
  req.pipe(forward);
});
server.keepAliveTimeout = 65_000;
server.listen(0, "127.0.0.1", () =>
  process.send?.({ url: `http://127.0.0.1:${(server.address() as AddressInfo).port}` }),
);
answerUsageRequests();
process.on("disconnect", () => {
  server.closeAllConnections();
  server.close(() => process.exit(0));
});
