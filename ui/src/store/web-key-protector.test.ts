import { describe, expect, it } from 'vitest';
import { SEALED_PREFIX, type SealingKeyVault, WebKeyProtector } from './web-key-protector';

// IndexedDB stand-in with the vault's rule: the first key kept stays. (The browser tests use the
// real IndexedDB.)
function memoryVault(): SealingKeyVault & { key: CryptoKey | null } {
  const vault = {
    key: null as CryptoKey | null,
    get: () => Promise.resolve(vault.key),
    keep: (key: CryptoKey) => Promise.resolve((vault.key ??= key)),
  };
  return vault;
}

const apiKey = 'sk-ant-api03-Kœy_with-ünïcode-😀';

describe('WebKeyProtector', () => {
  it('stores only ciphertext under its prefix and reveals the key from it', async () => {
    const protector = new WebKeyProtector(memoryVault());
    const sealed = await protector.protect(apiKey);
    expect(sealed.startsWith(SEALED_PREFIX)).toBe(true);
    expect(sealed).not.toContain('sk-ant');
    expect(atob(sealed.slice(SEALED_PREFIX.length))).not.toContain('sk-ant');
    // A fresh IV each time: the same key never gives the same text twice.
    expect(await protector.protect(apiKey)).not.toBe(sealed);
    await expect(protector.reveal(sealed)).resolves.toBe(apiKey);
  });

  it('keeps a sealing key that cannot be taken out of the browser', async () => {
    const vault = memoryVault();
    await new WebKeyProtector(vault).protect(apiKey);
    expect(vault.key?.extractable).toBe(false);
    await expect(crypto.subtle.exportKey('raw', vault.key!)).rejects.toThrow();
  });

  it('reveals a key stored in clear by an earlier version as it is', async () => {
    await expect(new WebKeyProtector(memoryVault()).reveal('sk-plain-1')).resolves.toBe('sk-plain-1');
  });

  it('gives nothing for a stored form it cannot open', async () => {
    const vault = memoryVault();
    const protector = new WebKeyProtector(vault);
    const sealed = await protector.protect(apiKey);
    const body = sealed.slice(SEALED_PREFIX.length);
    const flipped = atob(body).split('');
    flipped[20] = String.fromCharCode(flipped[20].charCodeAt(0) ^ 1);
    const cases: [string, WebKeyProtector, string][] = [
      ['the browser data was cleared', new WebKeyProtector(memoryVault()), sealed],
      ['a changed byte', protector, SEALED_PREFIX + btoa(flipped.join(''))],
      ['cut short', protector, sealed.slice(0, -8)],
      ['only the IV', protector, SEALED_PREFIX + btoa(atob(body).slice(0, 12))],
      ['not base64', protector, `${SEALED_PREFIX}%%%`],
      ['the prefix alone', protector, SEALED_PREFIX],
    ];
    const otherBrowser = new WebKeyProtector(memoryVault());
    await otherBrowser.protect('another key'); // its vault now holds a different key
    cases.push(['sealed in another browser', otherBrowser, sealed]);
    for (const [name, reader, stored] of cases) {
      await expect(reader.reveal(stored), name).resolves.toBeNull();
    }
  });

  it('two saves at once share one sealing key', async () => {
    const vault = memoryVault();
    const [first, second] = await Promise.all([
      new WebKeyProtector(vault).protect('key one'),
      new WebKeyProtector(vault).protect('key two'),
    ]);
    const later = new WebKeyProtector(vault);
    await expect(later.reveal(first)).resolves.toBe('key one');
    await expect(later.reveal(second)).resolves.toBe('key two');
  });

  it('fails to protect, and reveals nothing, when the vault cannot be used', async () => {
    const broken: SealingKeyVault = {
      get: () => Promise.reject(new Error('IndexedDB is blocked')),
      keep: () => Promise.reject(new Error('IndexedDB is blocked')),
    };
    const protector = new WebKeyProtector(broken);
    await expect(protector.protect(apiKey)).rejects.toThrow('IndexedDB is blocked');
    await expect(protector.reveal(`${SEALED_PREFIX}AAAAAAAAAAAAAAAAAAAAAAAA`)).resolves.toBeNull();
  });
});
