// ToolchainPort: listing serial ports, running a sketch on a board or compiling it for the
// simulated board, and what the board then sends back over its serial line (the desktop host's
// adapter is in host/).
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

/** A sketch compiled for the simulated board: the run's log and the program as Intel HEX text. */
export interface CompiledSketch {
  log: string;
  image: string;
}

/** Why the board's serial line ended (the simulated board's when it was stopped). */
export type SerialEndReason = 'portGone' | 'cannotOpen' | 'newUpload' | 'simulationStopped';

/**
 * The board's serial line after an upload: the port opened at the sketch's speed, lines (with
 * how many came too fast to be passed on before them), and its end.
 */
export type SerialEvent =
  | { kind: 'opened'; port: string; speed: number }
  | { kind: 'lines'; lines: readonly string[]; missed: number }
  | { kind: 'ended'; reason: SerialEndReason; detail: string };

export interface ToolchainPort {
  /** Whether compiling and uploading can work here. */
  readonly available: boolean;
  listPorts(): Promise<PortInfo[]>;
  /** Compiles and uploads; resolves with the run's log, rejects with the host's text. */
  run(request: RunRequest): Promise<string>;
  /** Compiles only (the port is not used) and hands back the program; rejects as run does. */
  compile(request: RunRequest): Promise<CompiledSketch>;
  /** Hears the board's serial line after every upload; gives the function that stops it. */
  watchSerial(listener: (event: SerialEvent) => void): () => void;
}

/** The web preview cannot reach a board. */
export const webPreviewToolchain: ToolchainPort = {
  available: false,
  listPorts: () => Promise.resolve([]),
  run: () => Promise.reject(new Error('toolchain-unavailable')),
  compile: () => Promise.reject(new Error('toolchain-unavailable')),
  watchSerial: () => () => undefined,
};

const slot = portSlot<ToolchainPort>('ToolchainPort', 'setToolchainAdapter');
export const setToolchainAdapter = slot.set;
export const toolchain = slot.get;
