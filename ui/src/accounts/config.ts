// Family accounts are switched on at build time by the account service's address and public key
// (Vite settings VITE_CLOUD_URL, VITE_CLOUD_ANON_KEY and, optionally, VITE_CHILD_LOGIN_URL); the
// shipped build has neither, so the workspace opens directly.

export interface AccountSettings {
  cloudUrl: string;
  cloudAnonKey: string;
  /** Where kids sign in; the project's own sign-in function unless set. */
  childLoginUrl: string;
  accountsEnabled: boolean;
}

interface BuildEnv {
  VITE_CLOUD_URL?: string;
  VITE_CLOUD_ANON_KEY?: string;
  VITE_CHILD_LOGIN_URL?: string;
}

export function accountSettings(env: BuildEnv): AccountSettings {
  const cloudUrl = env.VITE_CLOUD_URL ?? '';
  const cloudAnonKey = env.VITE_CLOUD_ANON_KEY ?? '';
  const childLoginUrl = env.VITE_CHILD_LOGIN_URL || (cloudUrl ? `${cloudUrl}/functions/v1/child-login` : '');
  return { cloudUrl, cloudAnonKey, childLoginUrl, accountsEnabled: cloudUrl !== '' && cloudAnonKey !== '' };
}

export const { cloudUrl, cloudAnonKey, childLoginUrl, accountsEnabled } = accountSettings(
  import.meta.env as BuildEnv,
);
