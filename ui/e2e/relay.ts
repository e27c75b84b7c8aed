// The real chat relay (relay/) for the browser tests, with its stand-in model server as the
// built-in AI, both on free loopback ports. The page keeps its built-in relay address; the test
// browser sends those requests on to this relay, and the responses still stream.
import { type ChildProcess, spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { join } from 'node:path';
import type { BrowserContext } from 'playwright-core';

const relayDir = join(import.meta.dirname, '../../relay');
/** The relay address the page is built with (the web preview's default). */
const BUILT_IN_RELAY = 'http://127.0.0.1:8787';

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

/** Starts a process and waits until it prints `ready`; its output is kept for error messages. */
function startProcess(script: string, env: Record<string, string>, ready: RegExp): Promise<ChildProcess> {
  const child = spawn(process.execPath, ['--import', 'tsx', script], {
    cwd: relayDir,
    env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  return new Promise((resolve, reject) => {
    const onData = (data: Buffer) => {
      output += data.toString();
      if (ready.test(output)) resolve(child);
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.once('exit', (code) => reject(new Error(`${script} exited (${code}): ${output}`)));
  });
}

export interface LocalRelay {
  url: string;
  /** Sends the page's relay requests in this browser context to this relay. */
  attach(context: BrowserContext): Promise<void>;
  stop(): void;
}

export async function startLocalRelay(pageOrigin: string): Promise<LocalRelay> {
  const [providerPort, relayPort] = [await freePort(), await freePort()];
  const children: ChildProcess[] = [];
  const stop = () => children.forEach((child) => child.kill('SIGKILL'));
  try {
    children.push(
      await startProcess('dev/fake-provider.ts', { FAKE_PROVIDER_PORT: String(providerPort) }, /fake provider on/),
    );
    children.push(
      await startProcess(
        'src/main.ts',
        {
          RELAY_PORT: String(relayPort),
          RELAY_ALLOWED_ORIGINS: pageOrigin,
          RELAY_DEFAULT_PROVIDER: 'openai-compatible',
          RELAY_DEFAULT_MODEL: 'fake',
          RELAY_OPENAI_COMPATIBLE_BASE_URL: `http://127.0.0.1:${providerPort}/v1`,
        },
        /relay listening on/,
      ),
    );
  } catch (error) {
    stop();
    throw error;
  }
  const url = `http://127.0.0.1:${relayPort}`;
  return {
    url,
    stop,
    async attach(context) {
      await context.route(`${BUILT_IN_RELAY}/api/chat`, (route) => route.continue({ url: `${url}/api/chat` }));
    },
  };
}
