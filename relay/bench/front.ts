// HAProxy from Debian as the benchmark's front proxy: one listening port per group of backends,
// least-connections balancing, X-Forwarded-For added, kept-alive connections to the backends, each
// streamed piece passed on at once. Its configuration and nothing else lives in a temporary folder.
import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { freePort } from "../test/free-port.ts";

export interface Front {
  /** The front's address for each group, by name. */
  urls: Record<string, string>;
  pid: number;
  close(): Promise<void>;
}

/** `groups` maps a name to the backends' base URLs (http://127.0.0.1:port). */
export async function startFront(groups: Record<string, string[]>): Promise<Front> {
  const folder = await mkdtemp(join(tmpdir(), "relay-front-"));
  const ports: Record<string, number> = {};
  for (const name of Object.keys(groups)) ports[name] = await freePort();
  const sections = Object.entries(groups).map(([name, backends]) =>
    [
      `frontend ${name}`,
      `  bind 127.0.0.1:${ports[name]}`,
      `  default_backend ${name}`,
      `backend ${name}`,
      "  balance leastconn",
      "  option forwardfor",
      ...backends.map((url, i) => `  server ${name}${i + 1} ${new URL(url).host}`),
    ].join("\n"),
  );
  const config = [
    "global",
    "  maxconn 8192",
    "  nbthread 1", // the machine's cores are for the instances behind it
    "defaults",
    "  mode http",
    // Send each streamed piece at once rather than waiting to fill a packet: the first record counts.
    "  option http-no-delay",
    "  timeout connect 5s",
    "  timeout client 250s",
    "  timeout server 250s",
    ...sections,
    "",
  ].join("\n");
  const file = join(folder, "haproxy.cfg");
  await writeFile(file, config);
  const haproxy: ChildProcess = spawn("haproxy", ["-db", "-f", file], { stdio: ["ignore", "inherit", "inherit"] });
  const ended = once(haproxy, "exit").then(([code]) => {
    throw new Error(`haproxy ended at start (${String(code)})`);
  });
  await Promise.race([Promise.all(Object.values(ports).map(listening)), ended]);
  ended.catch(() => {}); // from here on, the exit is ours
  return {
    urls: Object.fromEntries(Object.entries(ports).map(([name, port]) => [name, `http://127.0.0.1:${port}`])),
    pid: haproxy.pid!,
    close: async () => {
      if (haproxy.exitCode === null) {
        haproxy.kill("SIGTERM");
        await once(haproxy, "exit");
      }
      await rm(folder, { recursive: true, force: true });
    },
  };
}

/** Resolves once something accepts connections on the port (HAProxy says nothing when ready). */
async function listening(port: number): Promise<void> {
  const deadline = Date.now() + 30_000;
  for (;;) {
    const open = await new Promise<boolean>((resolve) => {
      const socket = connect(port, "127.0.0.1", () => {
        socket.destroy();
        resolve(true);
      });
      socket.once("error", () => resolve(false));
    });
    if (open) return;
    if (Date.now() > deadline) throw new Error(`nothing listens on port ${port}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
