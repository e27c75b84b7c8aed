// Test stand-in for the database's HTTP interface, the part the app and the sign-in function use:
// reading a table (chosen columns, ordering, `eq` filters), inserting and deleting rows, and
// calling functions. Every request runs in its own transaction as the caller's role with the
// caller's claims set, so the migration's grants and row-level security decide what it may do, as
// on the hosted service.
import pg from 'pg';
import type { Claims } from './jwt.ts';
import { json } from './respond.ts';

const NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;
const ROLES = new Set(['anon', 'authenticated', 'service_role']);
const SINGLE_OBJECT = 'application/vnd.pgrst.object+json';

interface Result {
  status: number;
  /** The answer's JSON; none for an empty answer. */
  body?: unknown;
  /** The rows, when the answer is rows (a single-object request then takes the only one). */
  rows?: unknown[];
}

class RequestError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

function name(text: string): string {
  if (!NAME.test(text)) throw new RequestError(400, 'PGRST100', `"${text}" is not a name`);
  return pg.escapeIdentifier(text);
}

function selectList(query: URLSearchParams): string {
  const select = query.get('select') ?? '*';
  return select === '*' ? '*' : select.split(',').map((column) => name(column.trim())).join(', ');
}

// Which HTTP status the hosted service gives a database error.
function statusOf(code: string | undefined, role: string): number {
  if (code === '42501') return role === 'anon' ? 401 : 403;
  if (code === '23505' || code === '23503') return 409;
  if (code === '42883' || code === '42P01') return 404;
  return 400;
}

export function restApi(db: pg.Pool) {
  async function tableRequest(
    client: pg.PoolClient,
    table: string,
    request: Request,
    query: URLSearchParams,
  ): Promise<Result> {
    const columns = selectList(query);
    if (request.method === 'GET' || request.method === 'DELETE') {
      const params: string[] = [];
      const where: string[] = [];
      let order = '';
      for (const [key, value] of query) {
        if (key === 'select') continue;
        if (key === 'order') {
          const [column, direction] = value.split('.');
          order = ` order by ${name(column ?? '')} ${direction === 'desc' ? 'desc' : 'asc'}`;
        } else if (value.startsWith('eq.')) {
          params.push(value.slice(3));
          where.push(`${name(key)} = $${params.length}`);
        } else {
          throw new RequestError(400, 'PGRST100', `unsupported filter ${key}=${value}`);
        }
      }
      const condition = where.length ? ` where ${where.join(' and ')}` : '';
      if (request.method === 'DELETE') {
        await client.query(`delete from public.${table}${condition}`, params);
        return { status: 204 };
      }
      const { rows } = await client.query(`select ${columns} from public.${table}${condition}${order}`, params);
      return { status: 200, rows, body: rows };
    }
    if (request.method === 'POST') {
      const body: unknown = await request.json().catch(() => null);
      const rows = (Array.isArray(body) ? body : [body]) as Record<string, unknown>[];
      if (rows.length === 0 || rows.some((row) => typeof row !== 'object' || row === null)) {
        throw new RequestError(400, 'PGRST102', 'Send a JSON object or an array of objects');
      }
      const keys = Object.keys(rows[0]!);
      const params = rows.flatMap((row) => keys.map((key) => row[key] ?? null));
      const values = rows.map((_, r) => `(${keys.map((_, k) => `$${r * keys.length + k + 1}`).join(', ')})`);
      const wantsRows = (request.headers.get('prefer') ?? '').includes('return=representation');
      const { rows: inserted } = await client.query(
        `insert into public.${table} (${keys.map(name).join(', ')}) values ${values.join(', ')}` +
          (wantsRows ? ` returning ${columns}` : ''),
        params,
      );
      return wantsRows ? { status: 201, rows: inserted, body: inserted } : { status: 201 };
    }
    throw new RequestError(405, 'PGRST117', `${request.method} is not part of this stand-in`);
  }

  async function functionCall(client: pg.PoolClient, fn: string, request: Request): Promise<Result> {
    const { rows: found } = await client.query<{ set: boolean; void: boolean; composite: boolean }>(
      `select p.proretset as set, p.prorettype = 'void'::regtype as void, t.typtype = 'c' as composite
       from pg_proc p join pg_type t on t.oid = p.prorettype
       where p.pronamespace = 'public'::regnamespace and p.proname = $1`,
      [fn],
    );
    const kind = found[0];
    if (!kind) throw new RequestError(404, 'PGRST202', `Could not find the function public.${fn}`);
    const args = ((await request.json().catch(() => ({}))) ?? {}) as Record<string, unknown>;
    const keys = Object.keys(args);
    const call = `public.${name(fn)}(${keys.map((key, i) => `${name(key)} => $${i + 1}`).join(', ')})`;
    const params = keys.map((key) => {
      const value = args[key];
      return value === null || typeof value !== 'object' ? value : JSON.stringify(value);
    });
    if (kind.void) {
      await client.query(`select ${call}`, params);
      return { status: 204 };
    }
    if (kind.set || kind.composite) {
      const { rows } = await client.query<{ row: unknown }>(`select to_jsonb(r) as row from ${call} r`, params);
      const values = rows.map((row) => row.row);
      return { status: 200, rows: values, body: kind.set ? values : (values[0] ?? null) };
    }
    const { rows } = await client.query<{ value: unknown }>(`select ${call} as value`, params);
    return { status: 200, body: rows[0]?.value ?? null };
  }

  return async (path: string, request: Request, claims: Claims): Promise<Response> => {
    const role = claims.role ?? '';
    if (!ROLES.has(role)) return json(401, { code: 'PGRST301', message: 'No API role in the token' });
    const query = new URL(request.url).searchParams;
    const client = await db.connect();
    try {
      await client.query('begin');
      await client.query(`select set_config('role', $1, true), set_config('request.jwt.claims', $2, true)`, [
        role,
        JSON.stringify(claims),
      ]);
      const result = path.startsWith('rpc/')
        ? await functionCall(client, path.slice(4), request)
        : await tableRequest(client, name(path), request, query);
      await client.query('commit');
      const single = (request.headers.get('accept') ?? '').includes(SINGLE_OBJECT);
      if (single && result.rows) {
        if (result.rows.length !== 1) {
          return json(406, {
            code: 'PGRST116',
            message: 'JSON object requested, multiple (or no) rows returned',
            details: `The result contains ${result.rows.length} rows`,
            hint: null,
          });
        }
        return json(result.status, result.rows[0]);
      }
      return result.body === undefined ? new Response(null, { status: result.status }) : json(result.status, result.body);
    } catch (error) {
      await client.query('rollback').catch(() => {});
      if (error instanceof RequestError) return json(error.status, { code: error.code, message: error.message, details: null, hint: null });
      const failure = error as pg.DatabaseError;
      return json(statusOf(failure.code, role), {
        code: failure.code ?? 'PGRST000',
        message: failure.message,
        details: failure.detail ?? null,
        hint: failure.hint ?? null,
      });
    } finally {
      client.release();
    }
  };
}
