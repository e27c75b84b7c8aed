// ToolchainPort: listing serial ports and running a sketch on a board (the desktop host's adapter
// is in host/).
import { portSlot } from './slot';

export interface PortInfo {
  address: string;
  label: string;
  board: string | null;
  fqbn: string | null;
}

export interface RunRequest {
  code: string;
  fqbn: string;
  core: string;
  coreIndexUrl: string | null;
  port: string | null;
}

export interface ToolchainPort {
  /** Whether compiling and uploading can work here. */
  readonly available: boolean;
  listPorts(): Promise<PortInfo[]>;
  /** Compiles and uploads; resolves with the run's log, rejects with the host's text. */
  run(request: RunRequest): Promise<string>;
}

/** The web preview cannot reach a board. */
export const webPreviewToolchain: ToolchainPort = {
  available: false,
  listPorts: () => Promise.resolve([]),
  run: () => Promise.reject(new Error('toolchain-unavailable')),
};

const slot = portSlot<ToolchainPort>('ToolchainPort', 'setToolchainAdapter');
export const setToolchainAdapter = slot.set;
export const toolchain = slot.get;
