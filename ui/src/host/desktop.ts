// The desktop host's adapter for each port it backs, found once at start-up; null in the web
// preview (a plain browser, where the host injected nothing).
import type { AppWindowPort } from '../ports/app-window';
import type { ToolchainPort } from '../ports/toolchain';
import type { UpdaterPort } from '../ports/updater';
import type { KeyProtector } from '../store/key-protection';
import { hostAppWindow } from './app-window';
import { hostInfo } from './bridge';
import { hostKeyProtector } from './key-protector';
import { hostToolchain } from './toolchain';
import { hostUpdater } from './updater';

export interface DesktopHost {
  /** Base URL of the chat relay this build talks to. */
  relayUrl: string;
  keyProtector: KeyProtector;
  toolchain: ToolchainPort;
  updater: UpdaterPort;
  appWindow: AppWindowPort;
}

export function desktopHost(): DesktopHost | null {
  const info = hostInfo();
  if (!info) return null;
  return {
    relayUrl: info.relayUrl,
    keyProtector: hostKeyProtector,
    toolchain: hostToolchain,
    updater: hostUpdater,
    appWindow: hostAppWindow,
  };
}
