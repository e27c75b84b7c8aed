// DbClient: the family-account service. Installed only when the build was given its address and key.
import type { SupabaseClient } from '@supabase/supabase-js';
import { portSlot } from './slot';

/** The cloud service's client (Supabase); the account operations in accounts/cloud.ts use it. */
export type DbClient = SupabaseClient;

const slot = portSlot<DbClient>('DbClient', 'setDbClient', ' (Supabase not configured?)');
export const setDbClient = slot.set;
export const dbClient = slot.get;
/** The client when accounts are enabled; the session operations do nothing without one. */
export const installedDbClient = slot.find;
