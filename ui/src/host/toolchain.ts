// The desktop host's toolchain: it lists the serial ports and compiles and uploads with arduino-cli.
import type { PortInfo, ToolchainPort } from '../ports/toolchain';
import { invoke } from './bridge';

export const hostToolchain: ToolchainPort = {
  available: true,
  listPorts: () => invoke<PortInfo[]>('list_ports'),
  run: (request) => invoke<string>('run_sketch', { ...request }),
};
