// The desktop host's toolchain: it lists the serial ports, compiles and uploads with arduino-cli
// (or compiles for the simulated board),
// and after an upload listens to the board's serial port and sends what it hears as events.
import type { CompiledSketch, PortInfo, SerialEndReason, SerialEvent, ToolchainPort } from '../ports/toolchain';
import { invoke, onHostEvent } from './bridge';

interface SerialOpened {
  port: string;
  speed: number;
}
interface SerialLines {
  lines: string[];
  missed: number;
}
interface SerialEnded {
  reason: SerialEndReason;
  detail: string;
}

export const hostToolchain: ToolchainPort = {
  available: true,
  listPorts: () => invoke<PortInfo[]>('list_ports'),
  run: (request) => invoke<string>('run_sketch', { ...request }),
  compile: ({ code, fqbn, core, coreIndexUrl }) =>
    invoke<CompiledSketch>('compile_sketch', { code, fqbn, core, coreIndexUrl }),
  watchSerial(listener: (event: SerialEvent) => void) {
    const stops = [
      onHostEvent('serialOpened', (value) => listener({ kind: 'opened', ...(value as SerialOpened) })),
      onHostEvent('serialLines', (value) => listener({ kind: 'lines', ...(value as SerialLines) })),
      onHostEvent('serialEnded', (value) => listener({ kind: 'ended', ...(value as SerialEnded) })),
    ];
    return () => stops.forEach((stop) => stop());
  },
};
