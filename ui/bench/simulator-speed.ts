// The measurement of bench/simulator.mjs, bundled as it is for each JavaScript engine: a program
// run on the simulated Mega as fast as it goes, in 10 ms steps, reading the pins and the serial
// line as the page's worker does.
import { SimulatedBoard } from '../src/simulator/board';
import { parseIntelHex } from '../src/simulator/intel-hex';
import { CLOCK_HZ, FIRST_ANALOG_PIN, FLASH_BYTES } from '../src/simulator/mega2560';

// JavaScriptCore's shell has no `performance`; it has preciseTime() in seconds.
declare const preciseTime: () => number;
const now = () => (typeof performance === 'undefined' ? preciseTime() * 1000 : performance.now());

/** Simulated seconds per wall-clock second for `image` (Intel HEX), the best of `rounds`. */
export function simulatedSecondsPerSecond(image: string, seconds: number, rounds: number): number {
  const flash = parseIntelHex(image, FLASH_BYTES);
  let best = 0;
  for (let round = 0; round < rounds; round++) {
    const board = new SimulatedBoard(flash);
    board.setVoltage(FIRST_ANALOG_PIN, 2.5);
    const started = now();
    for (let step = 1; step <= seconds * 100; step++) {
      board.runTo((step * CLOCK_HZ) / 100);
      if (step % 3 === 0) board.takeLevels();
      board.takeSerial();
    }
    best = Math.max(best, seconds / ((now() - started) / 1000));
  }
  return best;
}
