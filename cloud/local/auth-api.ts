// Test stand-in for the auth service's endpoints that the app and the kid sign-in function call:
// sign-up (answering as a project with e-mail confirmation on: no session), password sign-in,
// refresh, user, sign-out, and the admin calls that create a kid's user and a one-time link for it.
// Users live in the stand-in `auth` schema; no mail is ever sent, so every account counts as confirmed.
import { randomBytes, randomUUID } from 'node:crypto';
import type pg from 'pg';
import { type Claims, signJwt } from './jwt.ts';
import { json } from './respond.ts';

const ACCESS_TOKEN_SECONDS = 3600;

interface UserRow {
  id: string;
  email: string | null;
  raw_app_meta_data: Record<string, unknown>;
  raw_user_meta_data: Record<string, unknown>;
  created_at: Date;
}

function userJson(user: UserRow) {
  return {
    id: user.id,
    aud: 'authenticated',
    role: 'authenticated',
    email: user.email ?? '',
    email_confirmed_at: user.created_at.toISOString(),
    app_metadata: { provider: 'email', providers: ['email'], ...user.raw_app_meta_data },
    user_metadata: user.raw_user_meta_data,
    created_at: user.created_at.toISOString(),
  };
}

const authError = (status: number, code: string, msg: string) => json(status, { code, msg, error_code: code });

export function authApi(db: pg.Pool, jwtSecret: string, baseUrl: () => string) {
  async function userById(id: string): Promise<UserRow | undefined> {
    return (await db.query<UserRow>('select * from auth.users where id = $1', [id])).rows[0];
  }

  async function session(user: UserRow, sessionId: string = randomUUID()) {
    const refreshToken = randomBytes(24).toString('base64url');
    await db.query('insert into auth.refresh_tokens (token, user_id, session_id) values ($1, $2, $3)', [
      refreshToken,
      user.id,
      sessionId,
    ]);
    const now = Math.floor(Date.now() / 1000);
    const body = userJson(user);
    const accessToken = signJwt(
      {
        sub: user.id,
        aud: 'authenticated',
        role: 'authenticated',
        email: body.email,
        app_metadata: body.app_metadata,
        user_metadata: body.user_metadata,
        session_id: sessionId,
        iat: now,
        exp: now + ACCESS_TOKEN_SECONDS,
      },
      jwtSecret,
    );
    return json(200, {
      access_token: accessToken,
      token_type: 'bearer',
      expires_in: ACCESS_TOKEN_SECONDS,
      expires_at: now + ACCESS_TOKEN_SECONDS,
      refresh_token: refreshToken,
      user: body,
    });
  }

  async function createUser(fields: Record<string, unknown>): Promise<Response> {
    const email = typeof fields.email === 'string' ? fields.email.trim().toLowerCase() : '';
    const password = typeof fields.password === 'string' ? fields.password : null;
    if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) {
      return authError(400, 'validation_failed', 'Unable to validate email address: invalid format');
    }
    if (password !== null && password.length < 6) {
      return authError(422, 'weak_password', 'Password should be at least 6 characters.');
    }
    const inserted = await db.query<UserRow>(
      `insert into auth.users (email, encrypted_password, raw_app_meta_data, raw_user_meta_data)
       values ($1, case when $2::text is null then null else extensions.crypt($2, extensions.gen_salt('bf')) end, $3, $4)
       on conflict (email) do nothing returning *`,
      [email, password, fields.app_metadata ?? {}, fields.data ?? fields.user_metadata ?? {}],
    );
    const user = inserted.rows[0];
    return user ? json(200, userJson(user)) : authError(422, 'user_already_exists', 'User already registered');
  }

  async function token(grant: string | null, fields: Record<string, unknown>): Promise<Response> {
    if (grant === 'password') {
      const { rows } = await db.query<UserRow>(
        `select * from auth.users where email = lower(btrim($1))
           and encrypted_password = extensions.crypt($2, encrypted_password)`,
        [String(fields.email ?? ''), String(fields.password ?? '')],
      );
      return rows[0] ? session(rows[0]) : authError(400, 'invalid_credentials', 'Invalid login credentials');
    }
    if (grant === 'refresh_token') {
      const { rows } = await db.query<{ user_id: string; session_id: string }>(
        `update auth.refresh_tokens set revoked = true where token = $1 and not revoked
         returning user_id, session_id`,
        [String(fields.refresh_token ?? '')],
      );
      const user = rows[0] && (await userById(rows[0].user_id));
      return user
        ? session(user, rows[0]!.session_id)
        : authError(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    }
    return authError(400, 'unsupported_grant_type', 'Unsupported grant type');
  }

  async function generateLink(fields: Record<string, unknown>): Promise<Response> {
    const { rows } = await db.query<UserRow>('select * from auth.users where email = lower($1)', [
      String(fields.email ?? ''),
    ]);
    const user = rows[0];
    if (!user) return authError(404, 'user_not_found', 'User not found');
    const hashedToken = randomBytes(28).toString('hex');
    await db.query('insert into auth.one_time_tokens (token_hash, user_id) values ($1, $2)', [hashedToken, user.id]);
    return json(200, {
      ...userJson(user),
      action_link: `${baseUrl()}/auth/v1/verify?token=${hashedToken}&type=magiclink`,
      email_otp: '',
      hashed_token: hashedToken,
      redirect_to: '',
      verification_type: 'magiclink',
    });
  }

  async function verify(fields: Record<string, unknown>): Promise<Response> {
    const { rows } = await db.query<{ user_id: string }>(
      'delete from auth.one_time_tokens where token_hash = $1 returning user_id',
      [String(fields.token_hash ?? '')],
    );
    const user = rows[0] && (await userById(rows[0].user_id));
    return user ? session(user) : authError(403, 'otp_expired', 'Email link is invalid or has expired');
  }

  return async (path: string, request: Request, claims: Claims): Promise<Response> => {
    const fields = ((await request.json().catch(() => ({}))) ?? {}) as Record<string, unknown>;
    const route = `${request.method} ${path}`;
    const signedIn = claims.role === 'authenticated' && typeof claims.sub === 'string';
    if (route.startsWith('POST admin/') && claims.role !== 'service_role') {
      return authError(403, 'not_admin', 'User not allowed');
    }
    switch (route) {
      case 'POST signup':
        return createUser({ email: fields.email, password: fields.password, data: fields.data });
      case 'POST token':
        return token(new URL(request.url).searchParams.get('grant_type'), fields);
      case 'GET user': {
        const user = signedIn ? await userById(claims.sub!) : undefined;
        return user ? json(200, userJson(user)) : authError(401, 'no_authorization', 'This endpoint requires a valid Bearer token');
      }
      case 'POST logout':
        if (signedIn) {
          const global = new URL(request.url).searchParams.get('scope') === 'global';
          await db.query(
            `update auth.refresh_tokens set revoked = true where ${global ? 'user_id' : 'session_id'} = $1`,
            [global ? claims.sub : claims.session_id],
          );
        }
        return new Response(null, { status: 204 });
      case 'POST admin/users':
        return createUser(fields);
      case 'POST admin/generate_link':
        return generateLink(fields);
      case 'POST verify':
        return verify(fields);
      default:
        return authError(404, 'not_found', `${route} is not part of this stand-in`);
    }
  };
}
