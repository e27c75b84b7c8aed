// The API key's form at rest. The key is a secret: the desktop app protects it with the operating
// system's per-user data protection, the web preview with a browser-held key (`WebKeyProtector`);
// start-up installs one with `setKeyProtector`. Until then the key is kept as given.
//
// A protector must still reveal a key that was stored as plain text (settings saved before
// protection existed keep working), and gives null for a stored form it cannot recover; the
// settings then read as absent. `forget` removes what the protector keeps outside the page's
// storage: every key but the one stored as `keep` (a new key, once it is stored), and fails when
// the key stored as `stored` (the one the learner removes) may still be kept.
export interface KeyProtector {
  protect(key: string): Promise<string>;
  reveal(stored: string): Promise<string | null>;
  forget(which?: { stored?: string; keep?: string }): Promise<void>;
}

export const plainKeyProtector: KeyProtector = {
  protect: (key) => Promise.resolve(key),
  reveal: (stored) => Promise.resolve(stored),
  forget: () => Promise.resolve(),
};

let installed: KeyProtector = plainKeyProtector;

export function setKeyProtector(protector: KeyProtector): void {
  installed = protector;
}

export function keyProtector(): KeyProtector {
  return installed;
}
