// Entry point on the hosted edge runtime, which provides the project's address and service key.
import { childLoginHandler } from './handler.ts';

Deno.serve(
  childLoginHandler({
    supabaseUrl: Deno.env.get('SUPABASE_URL') ?? '',
    serviceRoleKey: Deno.env.get('SUPABASE_SERVICE_ROLE_KEY') ?? '',
  }),
);
