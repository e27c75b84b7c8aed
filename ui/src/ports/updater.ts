// UpdaterPort: the running version of the application, a newer one to ask for and apply (the
// desktop host's adapter is in host/).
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
  /** The running application's version; rejects when it cannot be told. */
  currentVersion(): Promise<string>;
}

/** The web preview is not installed, so it has nothing to update. */
export const webPreviewUpdater: UpdaterPort = {
  available: false,
  check: () => Promise.resolve(null),
  currentVersion: () => Promise.reject(new Error('The web preview has no application version.')),
};

const slot = portSlot<UpdaterPort>('UpdaterPort', 'setUpdaterAdapter');
export const setUpdaterAdapter = slot.set;
export const updater = slot.get;
