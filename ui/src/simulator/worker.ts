// The simulation's worker: runs the program on a simulated Mega 2560 paced to real time, off the
// page's thread, and reports what the board does about once a frame. The page ends it by
// terminating the worker.
import { SimulatedBoard } from './board';
import { parseIntelHex } from './intel-hex';
import { CLOCK_HZ, FLASH_BYTES, VCC_VOLTS } from './mega2560';
import type { FromWorker, ToWorker } from './protocol';
import { SerialLines } from './serial-lines';

const CYCLES_PER_MS = CLOCK_HZ / 1000;
/** Work done in one go before the worker looks at its messages again. */
const SLICE_MS = 8;
/** A board that falls further behind real time than this gives up the rest (a busy machine). */
const MAX_LAG_MS = 100;
const REPORT_EVERY_MS = 33;
/** Lines kept between reports; older ones are counted as missed, as the host's reader does. */
const MAX_WAITING_LINES = 2000;
/** The speeds the Arduino core's users pick; the chip's own is a little off from them. */
const COMMON_SPEEDS = [300, 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 74880, 115200, 230400, 250000, 500000, 1000000, 2000000];

// The worker's own global scope (the page's types describe a window).
const scope = globalThis as unknown as {
  postMessage(message: FromWorker): void;
  onmessage: ((event: MessageEvent<ToWorker>) => void) | null;
};
const post = (message: FromWorker) => scope.postMessage(message);

let board: SimulatedBoard | null = null;
let clockStart = 0;
let lastReport = 0;
let lastLevels: number[] = [];
const serial = { opened: false, lines: [] as string[], missed: 0, splitter: new SerialLines() };

scope.onmessage = ({ data }) => {
  switch (data.kind) {
    case 'start':
      start(data.image);
      return;
    case 'input':
      board?.setInput(data.pin, data.level);
      return;
    case 'analog':
      board?.setVoltage(data.pin, data.share * VCC_VOLTS);
      return;
  }
};

function start(image: string): void {
  try {
    board = new SimulatedBoard(parseIntelHex(image, FLASH_BYTES));
  } catch (error) {
    post({ kind: 'failed', message: error instanceof Error ? error.message : String(error) });
    return;
  }
  clockStart = performance.now();
  step();
}

function step(): void {
  const running = board!;
  const sliceEnd = performance.now() + SLICE_MS;
  let now = performance.now();
  let due = (now - clockStart) * CYCLES_PER_MS;
  if (due - running.cycles > MAX_LAG_MS * CYCLES_PER_MS) {
    clockStart += (due - running.cycles) / CYCLES_PER_MS - MAX_LAG_MS;
    due = running.cycles + MAX_LAG_MS * CYCLES_PER_MS;
  }
  while (running.cycles < due && now < sliceEnd) {
    running.runTo(Math.min(due, running.cycles + CYCLES_PER_MS));
    now = performance.now();
  }
  collectSerial(running);
  if (now - lastReport >= REPORT_EVERY_MS) {
    lastReport = now;
    report(running);
  }
  // Caught up: wait for the clock; behind: go on after the messages that came meanwhile.
  setTimeout(step, running.cycles >= due ? 4 : 0);
}

function collectSerial(running: SimulatedBoard): void {
  const bytes = running.takeSerial();
  if (bytes.length === 0) return;
  if (!serial.opened) {
    serial.opened = true;
    post({ kind: 'serialOpened', speed: commonSpeed(running.serialBaud) });
  }
  serial.lines.push(...serial.splitter.feed(bytes));
  if (serial.lines.length > MAX_WAITING_LINES) {
    serial.missed += serial.lines.length - MAX_WAITING_LINES;
    serial.lines.splice(0, serial.lines.length - MAX_WAITING_LINES);
  }
}

function report(running: SimulatedBoard): void {
  const levels = Array.from(running.takeLevels(), (level) => Math.round(level * 100) / 100);
  if (levels.some((level, pin) => level !== lastLevels[pin])) {
    lastLevels = levels;
    post({ kind: 'pins', levels, seconds: running.seconds });
  }
  if (serial.lines.length > 0 || serial.missed > 0) {
    post({ kind: 'serialLines', lines: serial.lines, missed: serial.missed });
    serial.lines = [];
    serial.missed = 0;
  }
}

function commonSpeed(baud: number): number {
  const nearest = COMMON_SPEEDS.reduce((best, speed) => (Math.abs(speed - baud) < Math.abs(best - baud) ? speed : best));
  return Math.abs(nearest - baud) <= nearest * 0.05 ? nearest : Math.round(baud);
}
