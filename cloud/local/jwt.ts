// HS256 tokens, as the auth service signs them with the project's JWT secret.
import { createHmac, timingSafeEqual } from 'node:crypto';

export type Claims = Record<string, unknown> & { role?: string; sub?: string; exp?: number };

const encode = (value: unknown) => Buffer.from(JSON.stringify(value)).toString('base64url');
const signature = (data: string, secret: string) => createHmac('sha256', secret).update(data).digest();

export function signJwt(claims: Claims, secret: string): string {
  const data = `${encode({ alg: 'HS256', typ: 'JWT' })}.${encode(claims)}`;
  return `${data}.${signature(data, secret).toString('base64url')}`;
}

/** The token's claims when it is signed with `secret` and not expired; otherwise null. */
export function verifyJwt(token: string, secret: string): Claims | null {
  const [header, payload, signed] = token.split('.');
  if (header === undefined || payload === undefined || signed === undefined) return null;
  const expected = signature(`${header}.${payload}`, secret);
  const given = Buffer.from(signed, 'base64url');
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null;
  try {
    const claims = JSON.parse(Buffer.from(payload, 'base64url').toString('utf8')) as Claims;
    if (typeof claims.exp === 'number' && claims.exp * 1000 <= Date.now()) return null;
    return claims;
  } catch {
    return null;
  }
}
