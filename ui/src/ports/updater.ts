// UpdaterPort: asks for a newer version of the application and applies it.
import { invoke, restartApp } from '../host/bridge';
import { portSlot } from './slot';

export interface UpdateOffer {
  /** The new version, without a leading "v". */
  version: string;
  /** Downloads, installs and relaunches; the page never sees it succeed. */
  apply(): Promise<void>;
}

export interface UpdaterPort {
  /** Whether updates can be checked here. */
  readonly available: boolean;
  /** An offer, or null when there is no newer version. */
  check(): Promise<UpdateOffer | null>;
}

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

/** The desktop host's updater: it verifies the package's signature before installing it. */
export const hostUpdater: UpdaterPort = {
  available: true,
  async check() {
    const update = await invoke<HostUpdate | null>('update_check');
    if (!update?.version) return null;
    return {
      version: update.version.replace(/^v/, ''),
      async apply() {
        await invoke<null>('update_install', { handle: update.handle });
        await restartApp();
      },
    };
  },
};

export const webPreviewUpdater: UpdaterPort = {
  available: false,
  check: () => Promise.resolve(null),
};

const slot = portSlot<UpdaterPort>('UpdaterPort', 'setUpdaterAdapter');
export const setUpdaterAdapter = slot.set;
export const updater = slot.get;
