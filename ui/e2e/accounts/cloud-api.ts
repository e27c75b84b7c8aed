// Families made directly through the local cloud service's HTTP interface, for tests that start
// from an existing family rather than walk the parent screens again.
import { inject } from 'vitest';

async function call(path: string, init: { method?: string; token?: string; body?: unknown; headers?: Record<string, string> }) {
  const response = await fetch(inject('cloudUrl') + path, {
    method: init.method ?? 'POST',
    headers: {
      apikey: inject('cloudAnonKey'),
      'content-type': 'application/json',
      ...(init.token ? { authorization: `Bearer ${init.token}` } : {}),
      ...init.headers,
    },
    ...(init.body === undefined ? {} : { body: JSON.stringify(init.body) }),
  });
  const text = await response.text();
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status} ${text}`);
  return text ? (JSON.parse(text) as unknown) : null;
}

/** A parent's access token, signing in with their password. */
export async function signIn(email: string, password = 'parent-pass'): Promise<string> {
  const session = (await call('/auth/v1/token?grant_type=password', { body: { email, password } })) as {
    access_token: string;
  };
  return session.access_token;
}

/** Signs a parent up and in; answers their access token. */
export async function parentToken(email: string, password = 'parent-pass'): Promise<string> {
  await call('/auth/v1/signup', { body: { email, password } });
  return signIn(email, password);
}

/** A parent with a family of the given code and kids (name → PIN). */
export async function seedFamily(email: string, familyCode: string, kids: Record<string, string>): Promise<void> {
  const token = await parentToken(email);
  const family = (await call('/rest/v1/rpc/app_create_family', {
    token,
    body: { p_name: 'Seeded', p_family_code: familyCode },
  })) as { id: string };
  for (const [name, pin] of Object.entries(kids)) {
    const [kid] = (await call('/rest/v1/children?select=id', {
      token,
      body: { family_id: family.id, name },
      headers: { prefer: 'return=representation' },
    })) as { id: string }[];
    await call('/rest/v1/rpc/app_set_child_pin', { token, body: { p_child_id: kid.id, p_pin: pin } });
  }
}

/** The names of the families a parent can see. */
export async function familyNames(token: string): Promise<string[]> {
  const rows = (await call('/rest/v1/families?select=name', { method: 'GET', token })) as { name: string }[];
  return rows.map((row) => row.name);
}
