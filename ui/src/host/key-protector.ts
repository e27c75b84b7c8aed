// The API key's protection in the desktop app: the host keeps the key in the desktop's Secret
// Service (or, without one, seals it with a key of the user's own outside the page's storage) and
// gives back a reference text, which is all the page stores.
import type { KeyProtector } from '../store/key-protection';
import { invoke } from './bridge';

/** How every reference the host hands out begins; a stored text without it is a clear key. */
export const HOST_REFERENCE_PREFIX = 'vw-secret:';

export const hostKeyProtector: KeyProtector = {
  async protect(key) {
    const { stored } = await invoke<{ stored: string }>('protect_secret', { secret: key });
    return stored;
  },
  async reveal(stored) {
    // A key saved by a version without protection is still used (start-up stores it protected).
    if (!stored.startsWith(HOST_REFERENCE_PREFIX)) return stored;
    const { secret } = await invoke<{ secret: string | null }>('reveal_secret', { stored });
    return secret;
  },
  async forget(which = {}) {
    await invoke('forget_secrets', which);
  },
};
