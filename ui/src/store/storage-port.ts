// StoragePort: the one key-value store on the learner's computer that everything remembered between
// runs lives in, and its implementation over the web view's persistent local storage.
import { portSlot } from '../ports/slot';

/** A synchronous text key-value store whose values survive restarts. */
export interface StoragePort {
  /** The value, or null when the key is absent. */
  getItem(key: string): string | null;
  /** Replaces any earlier value; throws when the store refuses the write (the old value stays). */
  setItem(key: string, value: string): void;
  /** Throws when the store refuses the removal. */
  removeItem(key: string): void;
}

/**
 * The web view's local storage. Where it is missing or refuses to work (switched off, blocked),
 * reads give nothing; a write it refuses (those cases, or a full store) throws, so that the store
 * can tell the child instead of losing the save without a word.
 */
export class LocalStorageAdapter implements StoragePort {
  private readonly backing: Storage | null;

  constructor(backing: Storage | null = pageLocalStorage()) {
    this.backing = backing;
  }

  getItem(key: string): string | null {
    try {
      return this.backing?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  setItem(key: string, value: string): void {
    this.usable().setItem(key, value);
  }

  removeItem(key: string): void {
    this.usable().removeItem(key);
  }

  private usable(): Storage {
    if (!this.backing) throw new Error('Local storage is not available.');
    return this.backing;
  }
}

// Merely reading `localStorage` throws where the browser blocks it.
function pageLocalStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

const slot = portSlot<StoragePort>('StoragePort', 'setStorageAdapter');
/** Installs the store's port; start-up does this before anything else runs. */
export const setStorageAdapter = slot.set;
/** The installed port. Writes go through `writeItem` and `removeItem`, which report refusals. */
export const storage = slot.get;
