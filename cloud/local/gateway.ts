// Test stand-in for a Supabase project's HTTP front door on loopback: checks the API key, reads the
// caller's token, and passes `/auth/v1`, `/rest/v1` and the kid sign-in function to their services.
// Only for tests and local runs; the product is the migration and the function it serves.
import { randomBytes } from 'node:crypto';
import { createServer, type IncomingMessage, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import pg from 'pg';
import { childLoginHandler } from '../supabase/functions/child-login/handler.ts';
import { authApi } from './auth-api.ts';
import { type Claims, signJwt, verifyJwt } from './jwt.ts';
import type { TempPostgres } from './postgres.ts';
import { json } from './respond.ts';
import { restApi } from './rest-api.ts';

export interface Gateway {
  url: string;
  anonKey: string;
  serviceRoleKey: string;
  close(): Promise<void>;
}

async function toRequest(message: IncomingMessage, base: string): Promise<Request> {
  const chunks: Buffer[] = [];
  for await (const chunk of message) chunks.push(chunk as Buffer);
  const headers = new Headers();
  for (const [key, value] of Object.entries(message.headers)) {
    if (typeof value === 'string') headers.set(key, value);
  }
  // As the hosted front does: the caller's address, whatever the client sent.
  headers.delete('x-real-ip');
  if (message.socket.remoteAddress) headers.set('x-real-ip', message.socket.remoteAddress);
  const hasBody = message.method !== 'GET' && message.method !== 'HEAD' && chunks.length > 0;
  return new Request(new URL(message.url ?? '/', base), {
    method: message.method ?? 'GET',
    headers,
    ...(hasBody ? { body: Buffer.concat(chunks) } : {}),
  });
}

async function send(response: Response, to: ServerResponse, cors: Record<string, string>): Promise<void> {
  const headers: Record<string, string> = { ...cors };
  response.headers.forEach((value, key) => {
    headers[key] = value;
  });
  to.writeHead(response.status, headers);
  to.end(Buffer.from(await response.arrayBuffer()));
}

export async function startGateway(server: TempPostgres): Promise<Gateway> {
  const jwtSecret = randomBytes(32).toString('hex');
  const anonKey = signJwt({ role: 'anon', iss: 'voltwise-local' }, jwtSecret);
  const serviceRoleKey = signJwt({ role: 'service_role', iss: 'voltwise-local' }, jwtSecret);
  // The auth service has its own privileged connection; the data interface logs in as `authenticator`.
  const authDb = new pg.Pool({ ...server.connection(), max: 4 });
  const apiDb = new pg.Pool({ ...server.connection('authenticator'), max: 4 });
  let url = '';
  const auth = authApi(authDb, jwtSecret, () => url);
  const rest = restApi(apiDb);
  let childLogin: ((request: Request) => Promise<Response>) | undefined;

  async function route(request: Request): Promise<Response> {
    const path = new URL(request.url).pathname;
    if (path === '/functions/v1/child-login') {
      childLogin ??= childLoginHandler({ supabaseUrl: url, serviceRoleKey });
      return childLogin(request);
    }
    const apiKey = request.headers.get('apikey') ?? '';
    if (!verifyJwt(apiKey, jwtSecret)) return json(401, { message: 'Invalid API key' });
    const bearer = /^Bearer (.+)$/i.exec(request.headers.get('authorization') ?? '')?.[1];
    const claims: Claims | null = verifyJwt(bearer ?? apiKey, jwtSecret);
    if (!claims) return json(401, { code: 'bad_jwt', message: 'invalid JWT', msg: 'invalid JWT' });
    if (path.startsWith('/auth/v1/')) return auth(path.slice('/auth/v1/'.length), request, claims);
    if (path.startsWith('/rest/v1/')) return rest(path.slice('/rest/v1/'.length), request, claims);
    return json(404, { message: `${path} is not part of this stand-in` });
  }

  const http = createServer((message, response) => {
    const cors = {
      'access-control-allow-origin': '*',
      'access-control-allow-methods': 'GET, POST, PATCH, DELETE, OPTIONS',
      'access-control-allow-headers': message.headers['access-control-request-headers'] ?? '*',
      'access-control-expose-headers': 'content-range, x-supabase-api-version',
    };
    const isFunction = (message.url ?? '').startsWith('/functions/');
    if (message.method === 'OPTIONS' && !isFunction) return void response.writeHead(204, cors).end();
    toRequest(message, url)
      .then(route)
      .then((answer) => send(answer, response, isFunction ? {} : cors))
      .catch((error: unknown) => {
        console.error('stand-in gateway:', error);
        if (!response.headersSent) response.writeHead(500, cors);
        response.end();
      });
  });
  await new Promise<void>((ready) => http.listen(0, '127.0.0.1', ready));
  url = `http://127.0.0.1:${(http.address() as AddressInfo).port}`;
  return {
    url,
    anonKey,
    serviceRoleKey,
    close: async () => {
      http.closeAllConnections();
      await new Promise<void>((done) => http.close(() => done()));
      await Promise.all([authDb.end(), apiDb.end()]);
    },
  };
}
