// The kid sign-in: family code, name and PIN in, a session for that kid's own user out. The check
// itself (PIN hash, attempt limit) is the database's `app_child_login`; this function turns its
// answer into a session through the auth service's admin interface. Every refusal, whatever was
// wrong, gets the same answer.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { corsHeaders } from '@supabase/supabase-js/cors';

export interface ChildLoginSettings {
  supabaseUrl: string;
  serviceRoleKey: string;
}

interface KidMatch {
  child_id: string;
  user_id: string | null;
}

const REFUSED = { error: 'Wrong family code, name or PIN.' };
// The caller's address, which the project's front sets (replacing any a client sent); failed
// attempts are limited per caller.
const CALLER_ADDRESS_HEADER = 'x-real-ip';
// Far above any real code, name or PIN; keeps the database's work per attempt small.
const MAX_FIELD_LENGTH = 64;

function answer(status: number, body: unknown): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { ...corsHeaders, 'content-type': 'application/json' },
  });
}

async function readFields(request: Request): Promise<[string, string, string] | null> {
  const body: unknown = await request.json().catch(() => null);
  if (typeof body !== 'object' || body === null) return null;
  const { family_code, child_name, pin } = body as Record<string, unknown>;
  const fields = [family_code, child_name, pin];
  if (!fields.every((field) => typeof field === 'string' && field.length <= MAX_FIELD_LENGTH)) return null;
  return fields as [string, string, string];
}

/** The sign-in address of a kid's user; kids have no mailbox, so the domain can never receive mail. */
export function kidEmail(childId: string): string {
  return `kid-${childId}@voltwise-kids.invalid`;
}

export function childLoginHandler(settings: ChildLoginSettings): (request: Request) => Promise<Response> {
  const clientOptions = { auth: { persistSession: false, autoRefreshToken: false } };
  const admin = createClient(settings.supabaseUrl, settings.serviceRoleKey, clientOptions);

  /** The kid's sign-in address, once their user is made and linked. */
  async function kidUser(kid: KidMatch): Promise<string> {
    const email = kidEmail(kid.child_id);
    if (kid.user_id === null) {
      // When an earlier first sign-in stopped after making the user, making it fails on the taken
      // address and the link finds the user made then.
      const created = await admin.auth.admin.createUser({
        email,
        email_confirm: true,
        app_metadata: { user_role: 'child', child_id: kid.child_id },
      });
      const linked = await admin.rpc('app_link_child_user', { p_child_id: kid.child_id });
      if (linked.error) throw linked.error;
      if (linked.data === null) throw created.error ?? new Error('the kid has no sign-in user');
    }
    return email;
  }

  async function sessionFor(email: string) {
    const link = await admin.auth.admin.generateLink({ type: 'magiclink', email });
    if (link.error) throw link.error;
    // A client of its own per sign-in: verifying stores the session in the client.
    const verifier: SupabaseClient = createClient(settings.supabaseUrl, settings.serviceRoleKey, clientOptions);
    const verified = await verifier.auth.verifyOtp({ type: 'magiclink', token_hash: link.data.properties.hashed_token });
    if (verified.error || !verified.data.session) throw verified.error ?? new Error('no session');
    return verified.data.session;
  }

  return async (request) => {
    if (request.method === 'OPTIONS') return new Response('ok', { headers: corsHeaders });
    if (request.method !== 'POST') return answer(405, { error: 'Use POST.' });
    const fields = await readFields(request);
    if (!fields) return answer(400, { error: 'Send family_code, child_name and pin as JSON text fields.' });
    const [code, name, pin] = fields;
    try {
      const check = await admin.rpc('app_child_login', {
        p_family_code: code,
        p_child_name: name,
        p_pin: pin,
        p_caller: request.headers.get(CALLER_ADDRESS_HEADER) || null,
      });
      if (check.error) throw check.error;
      const kid = (check.data as KidMatch[] | null)?.[0];
      if (!kid) return answer(401, REFUSED);
      const session = await sessionFor(await kidUser(kid));
      return answer(200, {
        access_token: session.access_token,
        refresh_token: session.refresh_token,
        expires_in: session.expires_in,
        token_type: session.token_type,
      });
    } catch (error) {
      // The cause goes to the function's log only; it may name database objects.
      console.error('child-login failed:', error instanceof Error ? error.message : error);
      return answer(500, { error: 'The sign-in service is not working right now.' });
    }
  };
}
