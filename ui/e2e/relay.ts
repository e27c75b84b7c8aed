// The real chat relay (relay/) for the browser tests, with its stand-in model server as the
// built-in AI, both on free loopback ports. The page keeps its built-in relay address; the test
// browser sends those requests on to this relay, and the responses still stream.
import { type ChildProcess, spawn } from 'node:child_process';
import { join } from 'node:path';
import type { BrowserContext } from 'playwright-core';

const relayDir = join(import.meta.dirname, '../../relay');
/** The relay address the page is built with (the web preview's default). */
const BUILT_IN_RELAY = 'http://127.0.0.1:8787';

/** Starts the relay with its stand-in model server on a free port; its output is kept for error messages. */
function startStandInRelay(pageOrigin: string): Promise<{ child: ChildProcess; url: string }> {
  const child = spawn(process.execPath, ['--import', 'tsx', 'dev/stand-in-relay.ts'], {
    cwd: relayDir,
    env: { ...process.env, RELAY_PORT: '0', RELAY_ALLOWED_ORIGINS: pageOrigin },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  return new Promise((resolve, reject) => {
    const onData = (data: Buffer) => {
      output += data.toString();
      const ready = /relay listening on (\S+)/.exec(output);
      if (ready) resolve({ child, url: ready[1] });
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => reject(new Error(`the stand-in relay exited (${code}): ${output}`)));
  });
}

export interface LocalRelay {
  url: string;
  /** Sends the page's relay requests in this browser context to this relay. */
  attach(context: BrowserContext): Promise<void>;
  /** Lets the replies the stand-in model holds half-way (to a message "/hold …") go on. */
  releaseHeldReplies(): Promise<void>;
  stop(): void;
}

export async function startLocalRelay(pageOrigin: string): Promise<LocalRelay> {
  const { child, url } = await startStandInRelay(pageOrigin);
  return {
    url,
    stop: () => child.kill('SIGKILL'),
    async attach(context) {
      await context.route(`${BUILT_IN_RELAY}/api/chat`, (route) => route.continue({ url: `${url}/api/chat` }));
    },
    async releaseHeldReplies() {
      const response = await fetch(`${url}/api/chat`, {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify({ system: '', messages: [{ role: 'user', content: '/release' }], stream: true }),
      });
      if (!response.ok) throw new Error(`releasing held replies: ${response.status} ${await response.text()}`);
      await response.text();
    },
  };
}
