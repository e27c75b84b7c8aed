// Family accounts are switched on at build time by the account service's address and public key;
// the shipped build has neither, so the workspace opens directly.
export const cloudUrl: string = import.meta.env.VITE_CLOUD_URL ?? '';
export const cloudAnonKey: string = import.meta.env.VITE_CLOUD_ANON_KEY ?? '';
export const accountsEnabled = cloudUrl !== '' && cloudAnonKey !== '';
