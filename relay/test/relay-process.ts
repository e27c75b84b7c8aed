// The relay as `npm start` runs it (src/main.ts), in a process of its own with the given settings
// and none from the test's own environment. Everything it prints is kept for the test to read.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { join } from "node:path";

export interface RelayProcess {
  url: string;
  /** What the relay printed so far, standard output and error together. */
  output(): string;
  /** Resolves with the output once `ready` holds for it; fails when the relay ends or 60 s pass. */
  waitForOutput(what: string, ready: (output: string) => boolean): Promise<string>;
  /** Whether the process has ended. */
  ended(): boolean;
  stop(): Promise<void>;
}

const relayDir = join(import.meta.dirname, "..");

/** Starts src/main.ts with these settings and command-line arguments (`--development`). */
export async function startRelayProcess(settings: Record<string, string>, args: string[] = []): Promise<RelayProcess> {
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !name.startsWith("RELAY_")));
  const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", ...args], {
    cwd: relayDir,
    env: { ...env, RELAY_PORT: "0", ...settings },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  child.stdout.on("data", (chunk: Buffer) => (output += chunk.toString()));
  child.stderr.on("data", (chunk: Buffer) => (output += chunk.toString()));
  const exited = once(child, "exit");
  const ended = () => child.exitCode !== null || child.signalCode !== null;

  async function waitForOutput(what: string, ready: (output: string) => boolean): Promise<string> {
    const deadline = Date.now() + 60_000;
    while (!ready(output)) {
      if (ended()) throw new Error(`the relay ended while waiting for ${what}:\n${output}`);
      if (Date.now() > deadline) throw new Error(`waited 60 s for ${what}:\n${output}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return output;
  }

  const started = await waitForOutput("the relay to listen", (text) => /relay listening on \S+/.test(text));
  return {
    url: /relay listening on (\S+)/.exec(started)![1]!,
    output: () => output,
    waitForOutput,
    ended,
    stop: async () => {
      if (ended()) return;
      child.kill("SIGTERM");
      await exited;
    },
  };
}
