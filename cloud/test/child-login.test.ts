// The kid sign-in function against the local stack: a real database with the migration, reached
// through the stand-in HTTP front door, set up the way the app's parent screens do it.
import assert from 'node:assert/strict';
import { request } from 'node:http';
import { after, before, describe, it } from 'node:test';
import { createClient, type PostgrestSingleResponse, type SupabaseClient } from '@supabase/supabase-js';
import pg from 'pg';
import { type LocalStack, startStack } from '../local/stack.ts';

let stack: LocalStack;
const kids: Record<string, string> = {};

function client(): SupabaseClient {
  return createClient(stack.url, stack.anonKey, { auth: { persistSession: false, autoRefreshToken: false } });
}

/**
 * One sign-in request and its answer. `from` is the loopback address it comes from, which the
 * front door hands on as the caller's address.
 */
function childLogin(
  body: unknown,
  { from = '127.0.0.1', method = 'POST' } = {},
): Promise<{ status: number; body: Record<string, unknown> }> {
  const url = new URL(`${stack.url}/functions/v1/child-login`);
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  return new Promise((resolve, reject) => {
    const sent = request(
      url,
      { method, localAddress: from, headers: { 'content-type': 'application/json', apikey: stack.anonKey } },
      (response) => {
        const chunks: Buffer[] = [];
        response.on('data', (chunk: Buffer) => chunks.push(chunk));
        response.on('end', () =>
          resolve({ status: response.statusCode ?? 0, body: JSON.parse(Buffer.concat(chunks).toString()) as Record<string, unknown> }),
        );
        response.on('error', reject);
      },
    );
    sent.on('error', reject);
    sent.end(method === 'POST' ? text : undefined);
  });
}

/** A parent with a family of code `code` and the given kids (name → PIN). */
async function family(email: string, code: string, members: Record<string, string | null>) {
  const parent = client();
  assert.equal((await parent.auth.signUp({ email, password: 'secret-pass' })).error, null);
  assert.equal((await parent.auth.signInWithPassword({ email, password: 'secret-pass' })).error, null);
  const created = await parent.rpc('app_create_family', { p_name: 'Family', p_family_code: code });
  assert.equal(created.error, null);
  for (const [name, pin] of Object.entries(members)) {
    const added: PostgrestSingleResponse<{ id: string }> = await parent
      .from('children')
      .insert({ family_id: (created.data as { id: string }).id, name })
      .select('id')
      .single<{ id: string }>();
    assert.equal(added.error, null);
    kids[name] = added.data!.id;
    if (pin !== null) assert.equal((await parent.rpc('app_set_child_pin', { p_child_id: kids[name], p_pin: pin })).error, null);
  }
}

before(async () => {
  stack = await startStack();
  await family('alice@example.org', 'ABC234', { Ada: '123456', Max: '654321', Pia: null, Lou: '246810' });
  await family('bob@example.org', 'XYZ789', { Bo: '111111' });
  await family('carol@example.org', 'KMN456', { Cy: '222222', Di: '333333' });
});
after(() => stack?.close());

describe('kid sign-in', () => {
  it('gives a kid a session of their own user, marked as a child, that sees only their row', async () => {
    const { status, body } = await childLogin({ family_code: 'ABC234', child_name: 'Ada', pin: '123456' });
    assert.equal(status, 200);
    const kid = client();
    const signedIn = await kid.auth.setSession({
      access_token: body.access_token as string,
      refresh_token: body.refresh_token as string,
    });
    assert.equal(signedIn.error, null);
    assert.equal(signedIn.data.user?.app_metadata.user_role, 'child');
    const rows = await kid.from('children').select('id, name');
    assert.deepEqual(rows.data, [{ id: kids.Ada, name: 'Ada' }]);
    assert.deepEqual((await kid.from('families').select('*')).data, []);

    const again = await childLogin({ family_code: 'ABC234', child_name: 'Ada', pin: '123456' });
    const sameKid = client();
    await sameKid.auth.setSession({ access_token: again.body.access_token as string, refresh_token: again.body.refresh_token as string });
    assert.equal((await sameKid.auth.getUser()).data.user?.id, signedIn.data.user?.id, 'the second sign-in is the same user');
  });

  it('finishes a first sign-in that stopped after making the kid\'s user, with that user', async () => {
    const lou = { family_code: 'ABC234', child_name: 'Lou', pin: '246810' };
    const db = new pg.Client(stack.database.connection());
    await db.connect();
    try {
      // The first sign-in makes the kid's user, then fails to link it (as after a time-out or a restart).
      await db.query('alter table public.children add constraint no_link_yet check (user_id is null) not valid');
      assert.equal((await childLogin(lou)).status, 500);
      await db.query('alter table public.children drop constraint no_link_yet');

      const { status, body } = await childLogin(lou);
      assert.equal(status, 200);
      const kid = client();
      await kid.auth.setSession({ access_token: body.access_token as string, refresh_token: body.refresh_token as string });
      const { rows } = await db.query<{ id: string }>(
        `select id from auth.users where raw_app_meta_data ->> 'child_id' = $1`,
        [kids.Lou],
      );
      assert.deepEqual(rows, [{ id: (await kid.auth.getUser()).data.user?.id }], 'the user made the first time');
      assert.deepEqual((await kid.from('children').select('name')).data, [{ name: 'Lou' }]);
    } finally {
      await db.end();
    }
  });

  it('answers every refusal alike, whichever of code, name or PIN is wrong', async () => {
    const attempts = [
      { family_code: 'ABC234', child_name: 'Ada', pin: '000000' },
      { family_code: 'ABC234', child_name: 'Bo', pin: '111111' },
      { family_code: 'ABC235', child_name: 'Ada', pin: '123456' },
      { family_code: 'ABC234', child_name: 'Pia', pin: '' },
    ];
    const answers = await Promise.all(attempts.map((attempt) => childLogin(attempt)));
    assert.deepEqual(answers, attempts.map(() => ({ status: 401, body: { error: 'Wrong family code, name or PIN.' } })));
  });

  it('locks a kid out after ten wrong PINs while their sibling still signs in', async () => {
    const wrong = { family_code: 'XYZ789', child_name: 'Bo', pin: '999999' };
    for (let attempt = 0; attempt < 10; attempt++) assert.equal((await childLogin(wrong)).status, 401);
    const locked = await childLogin({ ...wrong, pin: '111111' }, { from: '127.0.0.2' });
    assert.deepEqual(locked, { status: 401, body: { error: 'Wrong family code, name or PIN.' } });
    for (let attempt = 0; attempt < 10; attempt++) {
      assert.equal((await childLogin({ family_code: 'ABC234', child_name: 'Max', pin: '000001' })).status, 401);
    }
    assert.equal((await childLogin({ family_code: 'ABC234', child_name: 'Ada', pin: '123456' })).status, 200);
  });

  it('lets a kid in whatever names strangers tried on the family code', async () => {
    for (let attempt = 0; attempt < 12; attempt++) {
      const guess = { family_code: 'KMN456', child_name: `Guess ${attempt}`, pin: '222222' };
      assert.equal((await childLogin(guess, { from: '127.0.0.3' })).status, 401);
    }
    assert.equal((await childLogin({ family_code: 'KMN456', child_name: 'Cy', pin: '222222' })).status, 200);
  });

  it('refuses a caller everything after 50 failures across family codes, and only that caller', async () => {
    const sprayer = { from: '127.0.0.4' };
    for (let attempt = 0; attempt < 50; attempt++) {
      const guess = { family_code: `NOC${100 + attempt}`, child_name: 'Di', pin: '333333' };
      assert.equal((await childLogin(guess, sprayer)).status, 401);
    }
    const di = { family_code: 'KMN456', child_name: 'Di', pin: '333333' };
    assert.deepEqual(await childLogin(di, sprayer), { status: 401, body: { error: 'Wrong family code, name or PIN.' } });
    assert.equal((await childLogin(di, { from: '127.0.0.5' })).status, 200);
  });

  it('refuses requests it cannot read, without checking anything', async () => {
    const cases: [string, unknown, number][] = [
      ['not JSON', 'family_code=ABC234', 400],
      ['a missing PIN', { family_code: 'ABC234', child_name: 'Ada' }, 400],
      ['a number for the PIN', { family_code: 'ABC234', child_name: 'Ada', pin: 123456 }, 400],
      ['an overlong name', { family_code: 'ABC234', child_name: 'A'.repeat(65), pin: '123456' }, 400],
    ];
    for (const [what, body, status] of cases) assert.equal((await childLogin(body)).status, status, what);
    assert.equal((await childLogin(null, { method: 'GET' })).status, 405);
  });

  it('lets the page call it from another origin', async () => {
    const preflight = await fetch(`${stack.url}/functions/v1/child-login`, {
      method: 'OPTIONS',
      headers: { origin: 'voltwise://app', 'access-control-request-headers': 'apikey, content-type' },
    });
    assert.equal(preflight.status, 200);
    assert.equal(preflight.headers.get('access-control-allow-origin'), '*');
    assert.match(preflight.headers.get('access-control-allow-headers') ?? '', /apikey.*content-type|content-type.*apikey/);
  });

  it('says only that the service failed when the database cannot check', async () => {
    const db = new pg.Client(stack.database.connection());
    await db.connect();
    await db.query('delete from vault.secrets');
    try {
      const failed = await childLogin({ family_code: 'ABC234', child_name: 'Ada', pin: '123456' });
      assert.deepEqual(failed, { status: 500, body: { error: 'The sign-in service is not working right now.' } });
    } finally {
      await db.end();
    }
  });
});
