import type { StoragePort } from '../src/store';

/**
 * A StoragePort over a Map: the stand-in for local storage in unit tests. With `refuseWrites` it
 * acts as a full or switched-off store: writes throw and leave the values as they were.
 */
export class MemoryStorage implements StoragePort {
  readonly values = new Map<string, string>();
  refuseWrites = false;
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.refuseIfFull();
    this.values.set(key, value);
  }
  removeItem(key: string) {
    this.refuseIfFull();
    this.values.delete(key);
  }
  private refuseIfFull() {
    if (this.refuseWrites) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  }
}
