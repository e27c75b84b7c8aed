// Vitest global set-up: serves the built page on a free loopback port for the browser tests.
import { readFileSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { extname, join, normalize, resolve } from 'node:path';
import type { TestProject } from 'vitest/node';

const CONTENT_TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
};

/**
 * The desktop app's policy for its compiled-in page (page-policy.txt, which the app is built with),
 * so that the browser tests refuse what it refuses; `services` are the origins the page may
 * connect to besides its own, added to connect-src as the app adds its relay's.
 */
export function pagePolicy(services: string[] = []): string {
  const directives = readFileSync(join(import.meta.dirname, '../page-policy.txt'), 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'));
  return directives
    .map((directive) => (directive.startsWith('connect-src ') ? [directive, ...services].join(' ') : directive))
    .join('; ');
}

declare module 'vitest' {
  export interface ProvidedContext {
    pageUrl: string;
  }
}

export default async function servePage(project: TestProject) {
  // Screenshots are taken from the development server, whose page lets the script set any state.
  if (process.env.VOLTWISE_SCREENSHOTS) {
    const { createServer: createViteServer } = await import('vite');
    const vite = await createViteServer({ server: { port: 1421, strictPort: false } });
    await vite.listen();
    project.provide('pageUrl', vite.resolvedUrls!.local[0]);
    return () => vite.close();
  }
  const root = resolve(process.env.VOLTWISE_PAGE_DIR ?? join(import.meta.dirname, '../../build/page'));
  await readFile(join(root, 'index.html')).catch(() => {
    throw new Error(`No built page in ${root}; build the voltwise_page target first.`);
  });
  // The page talks to the local relay it is built with (the browser tests send that on to theirs).
  const served = await serveFolder(root, pagePolicy(['http://127.0.0.1:8787']));
  project.provide('pageUrl', served.url);
  return served.close;
}

/** Serves the built page in `root` on a free loopback port under the given policy. */
export async function serveFolder(
  root: string,
  policy: string,
): Promise<{ url: string; close: () => Promise<void> }> {
  async function serve(request: IncomingMessage, response: ServerResponse): Promise<void> {
    const path = normalize(decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname));
    const file = join(root, path === '/' ? 'index.html' : path);
    if (!file.startsWith(root)) return void response.writeHead(403).end();
    try {
      const body = await readFile(file);
      const type = CONTENT_TYPES[extname(file)] ?? 'application/octet-stream';
      response
        .writeHead(200, { 'content-type': type, 'content-security-policy': policy })
        .end(body);
    } catch {
      response.writeHead(404).end();
    }
  }
  // A request the server cannot read (a malformed address) is refused, not left hanging.
  const server = createServer((request, response) => {
    serve(request, response).catch(() => response.writeHead(400).end());
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}
