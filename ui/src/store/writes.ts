// Every write of the store goes through here. Local storage can refuse a write (full, switched
// off); the write is then lost, what was stored before stays as it was (a value is replaced whole
// or not at all), and whoever shows the child such news hears of it.
import { storage } from './storage-port';

const refusalListeners = new Set<(error: unknown) => void>();

/** Calls `listener` whenever the store refuses a write; gives the function that stops it. */
export function onWriteRefused(listener: (error: unknown) => void): () => void {
  refusalListeners.add(listener);
  return () => refusalListeners.delete(listener);
}

function attempt(write: () => void): boolean {
  try {
    write();
    return true;
  } catch (error) {
    for (const listener of refusalListeners) listener(error);
    return false;
  }
}

/** Stores `value` under `key`; false when the store refused it (listeners were told). */
export function writeItem(key: string, value: string): boolean {
  const port = storage();
  return attempt(() => port.setItem(key, value));
}

/** Removes `key`; false when the store refused it (listeners were told). */
export function removeItem(key: string): boolean {
  const port = storage();
  return attempt(() => port.removeItem(key));
}

/** The failure of a write that the caller must not report as done. */
export class WriteRefusedError extends Error {
  constructor(key: string) {
    super(`The store refused to write ${key}.`);
  }
}
