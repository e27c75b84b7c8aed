import type { StoragePort } from './storage-port';

/** A StoragePort over a Map: the stand-in for local storage in unit tests. */
export class MemoryStorage implements StoragePort {
  readonly values = new Map<string, string>();
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.values.set(key, value);
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
}
