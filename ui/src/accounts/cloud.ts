// The account operations on the cloud service: sessions, sign-up and sign-in, the parent's family
// and kids, and the kid sign-in. Each sends exactly one service call and reads only what it needs.
import { errorMessage } from '../error-message';
import { dbClient, installedDbClient } from '../ports/db-client';

export interface SessionInfo {
  userId: string;
  email: string | null;
  role: 'child' | 'parent';
}

export type AuthResult = { ok: true } | { ok: false; error: string };

export interface FamilyRecord {
  id: string;
  family_code: string;
  [column: string]: unknown;
}

export interface ChildRecord {
  id: string;
  family_id: string;
  name: string;
  dob: string | null;
  level: string | null;
  traits: unknown;
  created_at: string;
}

/** The body of a kid's sign-in request, already trimmed (and the code in capitals). */
export interface ChildLoginBody {
  family_code: string;
  child_name: string;
  pin: string;
}

export async function getSessionInfo(): Promise<SessionInfo | null> {
  const client = installedDbClient();
  if (!client) return null;
  const { data, error } = await client.auth.getSession();
  if (error) throw error;
  const user = data.session?.user;
  if (!user) return null;
  return {
    userId: user.id,
    email: user.email ?? null,
    role: user.app_metadata?.user_role === 'child' ? 'child' : 'parent',
  };
}

export function onSessionChange(action: () => void): () => void {
  const client = installedDbClient();
  if (!client) return () => {};
  // The client holds a lock while it tells listeners; reading the session inside would wait on it.
  const { data } = client.auth.onAuthStateChange(() => void setTimeout(action, 0));
  return () => data.subscription.unsubscribe();
}

export async function cloudSignOut(): Promise<void> {
  await installedDbClient()?.auth.signOut();
}

async function authResult(call: Promise<{ error: { message: string } | null }>): Promise<AuthResult> {
  try {
    const { error } = await call;
    return error ? { ok: false, error: error.message } : { ok: true };
  } catch (error) {
    return { ok: false, error: errorMessage(error) };
  }
}

export function cloudSignUp(email: string, password: string): Promise<AuthResult> {
  return authResult(dbClient().auth.signUp({ email, password }));
}

export function cloudSignIn(email: string, password: string): Promise<AuthResult> {
  return authResult(dbClient().auth.signInWithPassword({ email, password }));
}

export async function createFamily(name: string, familyCode: string): Promise<unknown> {
  const answer = await dbClient().rpc('app_create_family', { p_name: name, p_family_code: familyCode });
  if (answer.error) throw new Error(answer.error.message);
  return answer.data as unknown;
}

export async function getFamily(): Promise<FamilyRecord | null> {
  try {
    const { data, error } = await dbClient().from('families').select('*').single<FamilyRecord>();
    return error ? null : data;
  } catch {
    return null;
  }
}

export async function listChildren(): Promise<ChildRecord[]> {
  try {
    const { data } = await dbClient()
      .from('children')
      .select('id, family_id, name, dob, level, traits, created_at')
      .order('created_at', { ascending: true })
      .returns<ChildRecord[]>();
    return data ?? [];
  } catch {
    return [];
  }
}

export async function addChild(familyId: string, name: string): Promise<string> {
  const { data, error } = await dbClient()
    .from('children')
    .insert({ family_id: familyId, name })
    .select('id')
    .single<{ id: string }>();
  if (error) throw new Error(error.message);
  return data.id;
}

/** Takes back a kid just added whose PIN the service refused. */
export async function removeChild(childId: string): Promise<void> {
  const { error } = await dbClient().from('children').delete().eq('id', childId);
  if (error) throw new Error(error.message);
}

export async function setChildPin(childId: string, pin: string): Promise<void> {
  const { error } = await dbClient().rpc('app_set_child_pin', { p_child_id: childId, p_pin: pin });
  if (error) throw new Error(error.message);
}

export async function childLogin(url: string, anonKey: string, body: ChildLoginBody): Promise<void> {
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json', apikey: anonKey },
    body: JSON.stringify(body),
  });
  const parsed: unknown = await response.json().catch(() => ({}));
  const answer = (typeof parsed === 'object' && parsed !== null ? parsed : {}) as Record<string, unknown>;
  const { access_token, refresh_token, error } = answer;
  if (!response.ok || typeof access_token !== 'string' || typeof refresh_token !== 'string') {
    throw new Error(typeof error === 'string' ? error : `HTTP ${response.status}`);
  }
  const installed = await dbClient().auth.setSession({ access_token, refresh_token });
  if (installed.error) throw new Error(installed.error.message);
}

const FAMILY_CODE_ALPHABET = 'ABCDEFGHJKMNPQRSTUVWXYZ23456789';
// The largest multiple of 31 a byte can hold; bytes from it up are drawn again, so every
// character is equally likely.
const UNBIASED_BYTE_LIMIT = 256 - (256 % FAMILY_CODE_ALPHABET.length);

export function generateFamilyCode(): string {
  let code = '';
  const bytes = new Uint8Array(16);
  while (code.length < 6) {
    crypto.getRandomValues(bytes);
    for (const byte of bytes) {
      if (byte < UNBIASED_BYTE_LIMIT && code.length < 6) code += FAMILY_CODE_ALPHABET[byte % FAMILY_CODE_ALPHABET.length];
    }
  }
  return code;
}
