// StoragePort: the one key-value store on the learner's computer that everything remembered between
// runs lives in, and its implementation over the web view's persistent local storage.
import { portSlot } from '../ports/slot';

/** A synchronous text key-value store whose values survive restarts. */
export interface StoragePort {
  /** The value, or null when the key is absent. */
  getItem(key: string): string | null;
  /** Replaces any earlier value. */
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

/**
 * The web view's local storage. Where it is missing or refuses to work (switched off, full,
 * blocked), reads give nothing and writes are lost, and the application still runs.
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
    try {
      this.backing?.setItem(key, value);
    } catch {
      // Lost, as documented: storage that is full or blocked must not stop the lesson.
    }
  }

  removeItem(key: string): void {
    try {
      this.backing?.removeItem(key);
    } catch {
      // As for setItem.
    }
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
/** The installed port; the simple writes (`course.open`, `boardId`, `lang`) go through it. */
export const storage = slot.get;
