// The page's side of a simulated Mega 2560: starts the worker that runs the program, passes on the
// child's hands on the circuit, and hears what the board does. Loaded on first use (with the
// worker and avr8js), so the page's first screen does not carry them.
import type { FromWorker, ToWorker } from './protocol';

export type SimulationReport = FromWorker;

export interface Simulation {
  /** Drives an input pin (a pressed button), or lets it go again (null). */
  setInput(pin: number, level: boolean | null): void;
  /** Sets the voltage on an analog pin (a light sensor or potentiometer), as a share of the supply. */
  setAnalog(pin: number, share: number): void;
  /** Ends the simulation at once; no report comes after. */
  stop(): void;
}

/** Runs `image` (Intel HEX text) on a simulated Mega 2560; `hear` gets each of its reports. */
export function startSimulation(image: string, hear: (report: SimulationReport) => void): Simulation {
  const worker = new Worker(new URL('./worker.ts', import.meta.url), { type: 'module' });
  let stopped = false;
  const send = (message: ToWorker) => {
    if (!stopped) worker.postMessage(message);
  };
  worker.onmessage = ({ data }: MessageEvent<FromWorker>) => {
    if (!stopped) hear(data);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    if (!stopped) hear({ kind: 'failed', message: event.message });
  };
  send({ kind: 'start', image });
  return {
    setInput: (pin, level) => send({ kind: 'input', pin, level }),
    setAnalog: (pin, share) => send({ kind: 'analog', pin, share }),
    stop: () => {
      stopped = true;
      worker.terminate();
    },
  };
}
