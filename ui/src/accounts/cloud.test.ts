import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { type DbClient, setDbClient } from '../ports/db-client';
import { childLogin, cloudSignOut, generateFamilyCode, getSessionInfo, onSessionChange } from './cloud';
import { accountSettings } from './config';

describe('account settings', () => {
  it.each([
    [{}, { cloudUrl: '', childLoginUrl: '', accountsEnabled: false }],
    [{ VITE_CLOUD_URL: 'https://p.example.co' }, { childLoginUrl: 'https://p.example.co/functions/v1/child-login', accountsEnabled: false }],
    [{ VITE_CLOUD_ANON_KEY: 'key' }, { childLoginUrl: '', accountsEnabled: false }],
    [
      { VITE_CLOUD_URL: 'https://p.example.co', VITE_CLOUD_ANON_KEY: 'key' },
      { childLoginUrl: 'https://p.example.co/functions/v1/child-login', accountsEnabled: true },
    ],
    [
      { VITE_CLOUD_URL: 'https://p.example.co', VITE_CLOUD_ANON_KEY: 'key', VITE_CHILD_LOGIN_URL: 'https://kids.example.co/in' },
      { childLoginUrl: 'https://kids.example.co/in', accountsEnabled: true },
    ],
  ])('%j', (env, expected) => {
    expect(accountSettings(env)).toMatchObject(expected);
  });
});

// Installing a client cannot be undone, so what happens without one is checked first.
describe('without a cloud client', () => {
  it('has no session, and subscribing and signing out do nothing', async () => {
    expect(await getSessionInfo()).toBeNull();
    expect(onSessionChange(() => {})).toBeTypeOf('function');
    await expect(cloudSignOut()).resolves.toBeUndefined();
  });
});

describe('with a cloud client', () => {
  let session: unknown = null;
  const setSession = vi.fn<(tokens: unknown) => Promise<{ error: { message: string } | null }>>(() =>
    Promise.resolve({ error: null }),
  );
  beforeAll(() => {
    const getSession = () => Promise.resolve({ data: { session }, error: null });
    setDbClient({ auth: { getSession, setSession } } as unknown as DbClient);
  });

  it.each([
    [undefined, 'parent'],
    [{}, 'parent'],
    [{ user_role: '' }, 'parent'],
    [{ user_role: 'Child' }, 'parent'],
    [{ user_role: 'child' }, 'child'],
  ])('a user whose app_metadata is %j counts as a %s', async (appMetadata, role) => {
    session = { user: { id: 'u1', email: 'p@example.org', app_metadata: appMetadata } };
    expect(await getSessionInfo()).toEqual({ userId: 'u1', email: 'p@example.org', role });
    session = null;
    expect(await getSessionInfo()).toBeNull();
  });

  describe('childLogin', () => {
    const answers: Record<string, [number, string]> = {
      '/refused': [401, '{"error":"Wrong family code, name or PIN."}'],
      '/broken': [500, '<html>oops</html>'],
      '/half': [200, '{"access_token":"a"}'],
      '/array': [403, '["error"]'],
      '/ok': [200, '{"access_token":"a","refresh_token":"r"}'],
    };
    const received: { headers: Record<string, unknown>; body: string }[] = [];
    let base = '';
    const server = createServer((request, response) => {
      let body = '';
      request.on('data', (chunk: Buffer) => (body += chunk.toString()));
      request.on('end', () => {
        received.push({ headers: request.headers, body });
        const [status, text] = answers[request.url ?? ''] ?? [404, ''];
        response.writeHead(status).end(text);
      });
    });
    beforeAll(async () => {
      await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
      base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
    });
    afterAll(() => void server.close());
    const body = { family_code: 'ABC234', child_name: 'Ada', pin: '123456' };

    it.each([
      ['/refused', 'Wrong family code, name or PIN.'],
      ['/broken', 'HTTP 500'],
      ['/half', 'HTTP 200'],
      ['/array', 'HTTP 403'],
    ])('fails on %s with %j', async (path, message) => {
      await expect(childLogin(base + path, 'anon-key', body)).rejects.toThrow(message);
      expect(setSession).not.toHaveBeenCalled();
    });

    it('posts the body as JSON with the key and installs the session it gets', async () => {
      await childLogin(`${base}/ok`, 'anon-key', body);
      expect(received.at(-1)?.headers).toMatchObject({ 'content-type': 'application/json', apikey: 'anon-key' });
      expect(JSON.parse(received.at(-1)!.body)).toEqual(body);
      expect(setSession).toHaveBeenCalledWith({ access_token: 'a', refresh_token: 'r' });
    });

    it('fails with the client message when the session cannot be installed', async () => {
      setSession.mockResolvedValueOnce({ error: { message: 'Invalid Refresh Token' } });
      await expect(childLogin(`${base}/ok`, 'anon-key', body)).rejects.toThrow('Invalid Refresh Token');
    });
  });
});

describe('generateFamilyCode', () => {
  it('draws six characters without I, L, O, 0 or 1', () => {
    for (let i = 0; i < 500; i++) expect(generateFamilyCode()).toMatch(/^[A-HJKMNP-Z2-9]{6}$/);
  });

  it('draws again for bytes past the last whole round of the alphabet, so no character is favoured', () => {
    const bytes = [248, 255, 0, 30, 31, 61, 247, 250, 62];
    const spy = vi.spyOn(crypto, 'getRandomValues').mockImplementation(<T extends ArrayBufferView>(array: T) => {
      const view = array as unknown as Uint8Array;
      view.fill(0);
      view.set(bytes.splice(0, view.length));
      return array;
    });
    try {
      // 0 → A, 30 → 9, 31 → A, 61 → 9, 247 → 9 (247 % 31 = 30), 62 → A; 248, 255 and 250 are drawn again.
      expect(generateFamilyCode()).toBe('A9A99A');
    } finally {
      spy.mockRestore();
    }
  });
});
