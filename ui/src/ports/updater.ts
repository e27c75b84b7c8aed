// UpdaterPort: asks for a newer version of the application and applies it.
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

export const webPreviewUpdater: UpdaterPort = {
  available: false,
  check: () => Promise.resolve(null),
};

const slot = portSlot<UpdaterPort>('UpdaterPort', 'setUpdaterAdapter');
export const setUpdaterAdapter = slot.set;
export const updater = slot.get;
