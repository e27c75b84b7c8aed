// The one cloud client, made at start-up only when accounts are enabled (the page loads this module
// on demand, so a build without accounts carries none of it).
import { createClient } from '@supabase/supabase-js';
import type { DbClient } from '../ports/db-client';
import { cloudAnonKey, cloudUrl } from './config';

export function createCloudClient(): DbClient {
  // The session is kept in the web view's local storage, so a signed-in kid stays signed in.
  // The client has no generated schema types, so its type parameters are the library's `any`.
  // eslint-disable-next-line @typescript-eslint/no-unsafe-return
  return createClient(cloudUrl, cloudAnonKey);
}
