// A simulated Arduino Mega 2560 running a program, as the page's worker, the tests and the
// benchmark drive it: run it to a point in time, drive its input pins and analog voltages from
// outside, and read what it did meanwhile (how long each pin was driven high, the bytes it sent
// over its serial line). It knows nothing of pacing, pictures or messages.
import { avrInstruction, type AVRIOPort } from 'avr8js';
import { CLOCK_HZ, createMega2560, FIRST_ANALOG_PIN, type Mega2560, PIN_PLACES, VCC_VOLTS } from './mega2560';

const PIN_COUNT = PIN_PLACES.length;

interface WatchedPort {
  port: AVRIOPort;
  /** Arduino pin of each bit, or -1. */
  pins: number[];
  /** Bits driven high since `since`. */
  high: number;
  since: number;
  /** Bits nothing outside drives: they read as the pin's pull-up (high when it is on). */
  floating: number;
}

export class SimulatedBoard {
  private readonly chip: Mega2560;
  private readonly watched: WatchedPort[] = [];
  private readonly highCycles = new Float64Array(PIN_COUNT);
  private windowStart = 0;
  private sent: number[] = [];

  /** `flash`: the whole flash (mega2560.FLASH_BYTES), as parseIntelHex gives it. */
  constructor(flash: Uint8Array) {
    this.chip = createMega2560(flash);
    const byLetter = new Map<string, WatchedPort>();
    for (const [letter, port] of Object.entries(this.chip.ports)) {
      const watched: WatchedPort = { port, pins: new Array<number>(8).fill(-1), high: 0, since: 0, floating: 0xff };
      byLetter.set(letter, watched);
      this.watched.push(watched);
      port.addListener((value) => this.portChanged(watched, value));
    }
    PIN_PLACES.forEach(([letter, bit], pin) => (byLetter.get(letter)!.pins[bit] = pin));
    this.chip.usart.onByteTransmit = (byte) => this.sent.push(byte);
  }

  get cycles(): number {
    return this.chip.cpu.cycles;
  }

  get seconds(): number {
    return this.chip.cpu.cycles / CLOCK_HZ;
  }

  /** The serial line's speed as the program set it, in bits per second. */
  get serialBaud(): number {
    return this.chip.usart.baudRate;
  }

  /** Runs the program until the clock has reached `cycles`. */
  runTo(cycles: number): void {
    const { cpu } = this.chip;
    while (cpu.cycles < cycles) {
      avrInstruction(cpu);
      cpu.tick();
    }
  }

  /** Drives an input pin from outside (a pressed button), or lets it go again (null). */
  setInput(pin: number, level: boolean | null): void {
    const watched = this.portOf(pin);
    if (!watched) return;
    const [, bit] = PIN_PLACES[pin];
    if (level === null) {
      watched.floating |= 1 << bit;
      this.floatToPullUps(watched);
    } else {
      watched.floating &= ~(1 << bit);
      watched.port.setPin(bit, level);
    }
  }

  /** The voltage on an analog pin (A0–A15), kept within the supply. */
  setVoltage(pin: number, volts: number): void {
    const channel = pin - FIRST_ANALOG_PIN;
    if (channel < 0 || channel >= 16) return;
    this.chip.adc.channelValues[channel] = Math.min(Math.max(volts, 0), VCC_VOLTS);
  }

  /**
   * For each pin, the share of the time since the last call (or the start) it was driven high as
   * an output, 0 to 1: a blinking LED's pin reads 0 or 1, a PWM pin its duty cycle.
   */
  takeLevels(): Float32Array {
    const now = this.cycles;
    const levels = new Float32Array(PIN_COUNT);
    const span = now - this.windowStart;
    for (const watched of this.watched) this.closeHighTime(watched, now);
    for (let pin = 0; pin < PIN_COUNT; pin++) {
      levels[pin] = span > 0 ? this.highCycles[pin] / span : 0;
      this.highCycles[pin] = 0;
    }
    this.windowStart = now;
    return levels;
  }

  /** The bytes sent over the serial line since the last call. */
  takeSerial(): number[] {
    const sent = this.sent;
    this.sent = [];
    return sent;
  }

  private portOf(pin: number): WatchedPort | undefined {
    const place = PIN_PLACES[pin];
    return place && this.watched.find((watched) => watched.pins[place[1]] === pin);
  }

  private portChanged(watched: WatchedPort, value: number): void {
    this.closeHighTime(watched, this.cycles);
    const ddr = this.chip.cpu.data[watched.port.portConfig.DDR];
    watched.high = value & ddr;
    // A pull-up switched on or off changes what a free input reads.
    if (watched.floating & ~ddr) this.floatToPullUps(watched);
  }

  private floatToPullUps(watched: WatchedPort): void {
    const { cpu } = this.chip;
    const { DDR, PORT } = watched.port.portConfig;
    const free = watched.floating & ~cpu.data[DDR];
    for (let bit = 0; bit < 8; bit++) {
      if (free & (1 << bit)) watched.port.setPin(bit, (cpu.data[PORT] & (1 << bit)) !== 0);
    }
  }

  private closeHighTime(watched: WatchedPort, now: number): void {
    const elapsed = now - watched.since;
    if (watched.high !== 0) {
      for (let bit = 0; bit < 8; bit++) {
        if (watched.high & (1 << bit) && watched.pins[bit] >= 0) this.highCycles[watched.pins[bit]] += elapsed;
      }
    }
    watched.since = now;
  }
}
