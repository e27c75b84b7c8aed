// DbClient: the family-account service. Installed only when the build was given its address and key.
import { portSlot } from './slot';

/** The account client's operations; its shape belongs to the account screens that use it. */
export type DbClient = object;

const slot = portSlot<DbClient>('DbClient', 'setDbClient', ' (Supabase not configured?)');
export const setDbClient = slot.set;
export const dbClient = slot.get;
