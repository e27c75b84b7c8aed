// The API key's protection in the web preview: AES-GCM under a key that WebCrypto made
// non-extractable and that lives in the browser's IndexedDB, so local storage holds only
// ciphertext and the key that opens it never exists as bytes the page (or a copy of local storage)
// could read.
import type { KeyProtector } from './key-protection';

/** The start of a protected key's stored form: base64 of the 12-byte IV and the ciphertext. */
export const SEALED_PREFIX = 'vw-aes-gcm:';

const IV_BYTES = 12;

/** Where the sealing key is kept between starts. */
export interface SealingKeyVault {
  /** The kept key, or null when there is none (first use, or the browser's data was cleared). */
  get(): Promise<CryptoKey | null>;
  /** Keeps `key` unless a key is kept already; gives the key kept afterwards (the older one wins). */
  keep(key: CryptoKey): Promise<CryptoKey>;
}

export class WebKeyProtector implements KeyProtector {
  constructor(private readonly vault: SealingKeyVault = indexedDbVault()) {}

  async protect(key: string): Promise<string> {
    const sealingKey = (await this.vault.get()) ?? (await this.vault.keep(await newSealingKey()));
    const iv = crypto.getRandomValues(new Uint8Array(IV_BYTES));
    const sealed = await crypto.subtle.encrypt(
      { name: 'AES-GCM', iv },
      sealingKey,
      new TextEncoder().encode(key),
    );
    const bytes = new Uint8Array(IV_BYTES + sealed.byteLength);
    bytes.set(iv);
    bytes.set(new Uint8Array(sealed), IV_BYTES);
    return SEALED_PREFIX + toBase64(bytes);
  }

  /** The sealed key lives only in the page's storage, which the caller clears; the sealing key holds no secret. */
  forget(): Promise<void> {
    return Promise.resolve();
  }

  /** The key; a text without the prefix is a key stored in clear by an earlier version. */
  async reveal(stored: string): Promise<string | null> {
    if (!stored.startsWith(SEALED_PREFIX)) return stored;
    try {
      const bytes = fromBase64(stored.slice(SEALED_PREFIX.length));
      const sealingKey = await this.vault.get();
      if (!sealingKey || bytes.length <= IV_BYTES) return null;
      const key = await crypto.subtle.decrypt(
        { name: 'AES-GCM', iv: bytes.subarray(0, IV_BYTES) },
        sealingKey,
        bytes.subarray(IV_BYTES),
      );
      return new TextDecoder('utf-8', { fatal: true }).decode(key);
    } catch {
      // Another browser's key, a changed text, a vault that cannot be opened: nothing to reveal.
      return null;
    }
  }
}

function newSealingKey(): Promise<CryptoKey> {
  return crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}

function toBase64(bytes: Uint8Array): string {
  return btoa(String.fromCharCode(...bytes));
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

const DB_NAME = 'voltwise.keys';
const DB_STORE = 'keys';
const ENTRY = 'ai.settings.key';

/** The sealing key in the page's IndexedDB (a CryptoKey is stored as it is, still non-extractable). */
export function indexedDbVault(): SealingKeyVault {
  return {
    get: () => inStore('readonly', (store) => store.get(ENTRY)).then(asCryptoKey),
    // One read-write transaction: two tabs sealing at once still end up with one key.
    keep: (key) =>
      inStore('readwrite', (store) => {
        const existing = store.get(ENTRY);
        existing.onsuccess = () => {
          if (!asCryptoKey(existing.result)) store.put(key, ENTRY);
        };
        return existing;
      }).then((found) => asCryptoKey(found) ?? key),
  };
}

function asCryptoKey(value: unknown): CryptoKey | null {
  return value instanceof CryptoKey ? value : null;
}

// Runs one request in a transaction of its own and settles once the transaction has committed.
function inStore(
  mode: IDBTransactionMode,
  request: (store: IDBObjectStore) => IDBRequest,
): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const opening = indexedDB.open(DB_NAME, 1);
    opening.onupgradeneeded = () => opening.result.createObjectStore(DB_STORE);
    opening.onerror = () => reject(opening.error ?? new Error('IndexedDB could not be opened.'));
    opening.onsuccess = () => {
      const db = opening.result;
      try {
        const transaction = db.transaction(DB_STORE, mode);
        const made = request(transaction.objectStore(DB_STORE));
        transaction.oncomplete = () => {
          db.close();
          resolve(made.result);
        };
        transaction.onerror = transaction.onabort = () => {
          db.close();
          reject(transaction.error ?? new Error('IndexedDB transaction failed.'));
        };
      } catch (error) {
        // Thrown inside a callback, it would leave the promise waiting for ever.
        db.close();
        reject(error instanceof Error ? error : new Error(String(error)));
      }
    };
  });
}
