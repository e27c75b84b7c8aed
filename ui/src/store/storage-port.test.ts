import { afterEach, describe, expect, it, vi } from 'vitest';
import { LocalStorageAdapter } from './index';

// The browser's Storage, reduced to what the adapter touches.
function browserStorage(): Storage {
  const values = new Map<string, string>();
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, String(value)),
    removeItem: (key: string) => void values.delete(key),
    clear: () => values.clear(),
    key: (index: number) => [...values.keys()][index] ?? null,
    get length() {
      return values.size;
    },
  };
}

const refuse = () => {
  throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
};

function refusingStorage(): Storage {
  return { ...browserStorage(), getItem: refuse, setItem: refuse, removeItem: refuse };
}

describe('LocalStorageAdapter', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('reads, replaces and removes values in the page storage', () => {
    vi.stubGlobal('localStorage', browserStorage());
    const adapter = new LocalStorageAdapter();
    expect(adapter.getItem('lang')).toBeNull();
    adapter.setItem('lang', 'zh');
    adapter.setItem('lang', 'en');
    expect(adapter.getItem('lang')).toBe('en');
    expect(localStorage.getItem('lang')).toBe('en');
    adapter.removeItem('lang');
    expect(adapter.getItem('lang')).toBeNull();
  });

  it('without usable storage, reads give nothing and writes fail, keeping what was stored', () => {
    const kept = browserStorage();
    kept.setItem('lang', 'en');
    const adapters: [string, () => LocalStorageAdapter][] = [
      ['no storage given', () => new LocalStorageAdapter(null)],
      ['storage that refuses', () => new LocalStorageAdapter(refusingStorage())],
      ['storage that is full', () => new LocalStorageAdapter({ ...kept, setItem: refuse })],
      ['no page storage', () => {
        vi.stubGlobal('localStorage', undefined);
        return new LocalStorageAdapter();
      }],
      ['page storage blocked', () => {
        // Where the browser blocks storage, merely reading `localStorage` throws.
        Object.defineProperty(globalThis, 'localStorage', {
          configurable: true,
          get() {
            throw new DOMException('Access is denied.', 'SecurityError');
          },
        });
        try {
          return new LocalStorageAdapter();
        } finally {
          Reflect.deleteProperty(globalThis, 'localStorage');
        }
      }],
    ];
    for (const [name, make] of adapters) {
      const adapter = make();
      expect(() => adapter.setItem('lang', 'zh'), name).toThrow();
      expect(adapter.getItem('lang'), name).toBe(name === 'storage that is full' ? 'en' : null);
    }
    expect(() => new LocalStorageAdapter(null).removeItem('lang')).toThrow();
  });
});
