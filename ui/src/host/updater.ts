// The desktop host's updater: it verifies the package's signature before installing it.
import type { UpdaterPort } from '../ports/updater';
import { invoke } from './bridge';

/** What the host's `update_check` answers when a newer version is offered. */
interface HostUpdate {
  version: string;
  currentVersion: string;
  date: string;
  body: string;
  rawJson: unknown;
  /** Names this update for `update_install`. */
  handle: number;
}

export const hostUpdater: UpdaterPort = {
  available: true,
  async check() {
    const update = await invoke<HostUpdate | null>('update_check');
    if (!update?.version) return null;
    return {
      version: update.version.replace(/^v/, ''),
      async apply() {
        await invoke<null>('update_install', { handle: update.handle });
        await invoke<void>('restart');
      },
    };
  },
  currentVersion: () => invoke<string>('app_version'),
};
