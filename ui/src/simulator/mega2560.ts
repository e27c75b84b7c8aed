// The ATmega2560 of an Arduino Mega 2560 as avr8js simulates it: the CPU with the chip's 256 KiB
// of flash and 8 KiB of RAM, its eleven GPIO ports, timers 0–5 with their compare outputs on the
// chip's pins (delay/millis on timer 0, PWM on all six), USART0 and the 16-channel ADC; and the
// Arduino core's pin numbers (variants/mega/pins_arduino.h). Register addresses and interrupt
// vectors are the ATmega2560's (avr-libc's iom2560.h); avr8js's own tables are an ATmega328P's.
import {
  ADCMuxInputType,
  type ADCMuxConfiguration,
  adcConfig,
  AVRADC,
  AVRIOPort,
  AVRTimer,
  type AVRTimerConfig,
  AVRUSART,
  CPU,
  type AVRPortConfig,
  portAConfig,
  portBConfig,
  portCConfig,
  portDConfig,
  portEConfig,
  portFConfig,
  portGConfig,
  portHConfig,
  portJConfig,
  portKConfig,
  portLConfig,
  timer0Config,
  timer1Config,
  timer2Config,
  usart0Config,
} from 'avr8js';

export const CLOCK_HZ = 16_000_000;
export const FLASH_BYTES = 256 * 1024;
/** The supply, and the ADC's reference as the Arduino core sets it (AVcc). */
export const VCC_VOLTS = 5;
// RAM ends at 0x21ff; below 0x200 are the registers and the extended I/O space.
const RAM_END = 0x21ff;
const REGISTER_SPACE = 0x100;

// avr8js's port tables carry the ATmega328P's external and pin-change interrupts, which sit on
// other pins and vectors here: the ports are used without them (attachInterrupt is not simulated).
const PORTS: Readonly<Record<string, AVRPortConfig>> = Object.fromEntries(
  Object.entries({
    A: portAConfig,
    B: portBConfig,
    C: portCConfig,
    D: portDConfig,
    E: portEConfig,
    F: portFConfig,
    G: portGConfig,
    H: portHConfig,
    J: portJConfig,
    K: portKConfig,
    L: portLConfig,
  }).map(([letter, config]) => [letter, { PIN: config.PIN, DDR: config.DDR, PORT: config.PORT, externalInterrupts: [] }]),
);

/** Arduino pin n is the port letter and bit at place n (D0–D53, then A0–A15 as 54–69). */
export const PIN_PLACES: readonly (readonly [string, number])[] = (
  'E0 E1 E4 E5 G5 E3 H3 H4 H5 H6 B4 B5 B6 B7 J1 J0 H1 H0 D3 D2 D1 D0 A0 A1 A2 A3 A4 A5 A6 A7 ' +
  'C7 C6 C5 C4 C3 C2 C1 C0 D7 G2 G1 G0 L7 L6 L5 L4 L3 L2 L1 L0 B3 B2 B1 B0 ' +
  'F0 F1 F2 F3 F4 F5 F6 F7 K0 K1 K2 K3 K4 K5 K6 K7'
)
  .split(' ')
  .map((place) => [place[0], Number(place[1])] as const);

/** A0 is pin 54; the analog pins are 54–69. */
export const FIRST_ANALOG_PIN = 54;

// Interrupt vectors are two words apart: vector n starts at word 2n.
const vector = (n: number) => 2 * n;

// A 16-bit timer at `base` (TCCRnA) with compare outputs A, B, C on bits 3, 4, 5 of `port`
// (timers 3, 4 and 5), or on `pins` of port B (timer 1).
function timer16(
  base: number,
  timsk: number,
  tifr: number,
  firstVector: number,
  port: AVRPortConfig,
  pins: readonly [number, number, number],
): AVRTimerConfig {
  return {
    ...timer1Config,
    TCCRA: base,
    TCCRB: base + 1,
    TCCRC: base + 2,
    TCNT: base + 4,
    ICR: base + 6,
    OCRA: base + 8,
    OCRB: base + 10,
    OCRC: base + 12,
    TIMSK: timsk,
    TIFR: tifr,
    OCFC: 8,
    OCIEC: 8,
    captureInterrupt: vector(firstVector),
    compAInterrupt: vector(firstVector + 1),
    compBInterrupt: vector(firstVector + 2),
    compCInterrupt: vector(firstVector + 3),
    ovfInterrupt: vector(firstVector + 4),
    compPortA: port.PORT,
    compPinA: pins[0],
    compPortB: port.PORT,
    compPinB: pins[1],
    compPortC: port.PORT,
    compPinC: pins[2],
    externalClockPort: 0,
  };
}

const TIMERS: readonly AVRTimerConfig[] = [
  {
    ...timer0Config,
    compAInterrupt: vector(21),
    compBInterrupt: vector(22),
    ovfInterrupt: vector(23),
    compPortA: portBConfig.PORT,
    compPinA: 7,
    compPortB: portGConfig.PORT,
    compPinB: 5,
    externalClockPort: 0,
  },
  timer16(0x80, 0x6f, 0x36, 16, portBConfig, [5, 6, 7]),
  {
    ...timer2Config,
    compAInterrupt: vector(13),
    compBInterrupt: vector(14),
    ovfInterrupt: vector(15),
    compPortA: portBConfig.PORT,
    compPinA: 4,
    compPortB: portHConfig.PORT,
    compPinB: 6,
  },
  timer16(0x90, 0x71, 0x38, 31, portEConfig, [3, 4, 5]),
  timer16(0xa0, 0x72, 0x39, 41, portHConfig, [3, 4, 5]),
  timer16(0x120, 0x73, 0x3a, 46, portLConfig, [3, 4, 5]),
];

// ADC0–7 without MUX5, ADC8–15 with it (single-ended); the 1.1 V bandgap and ground.
const ADC_CHANNELS: ADCMuxConfiguration = { 0x1e: { type: ADCMuxInputType.Constant, voltage: 1.1 } };
for (let channel = 0; channel < 16; channel++) {
  ADC_CHANNELS[(channel & 7) | (channel & 8 ? 0x20 : 0)] = { type: ADCMuxInputType.SingleEnded, channel };
}
ADC_CHANNELS[0x1f] = { type: ADCMuxInputType.Constant, voltage: 0 };

/** The chip's parts, wired as on the board. */
export interface Mega2560 {
  cpu: CPU;
  /** By port letter. */
  ports: Readonly<Record<string, AVRIOPort>>;
  usart: AVRUSART;
  adc: AVRADC;
}

/** A Mega 2560 whose flash holds `flash` (FLASH_BYTES long), just out of reset. */
export function createMega2560(flash: Uint8Array): Mega2560 {
  const cpu = new CPU(new Uint16Array(flash.buffer, flash.byteOffset, FLASH_BYTES / 2), RAM_END + 1 - REGISTER_SPACE);
  const ports = Object.fromEntries(Object.entries(PORTS).map(([letter, config]) => [letter, new AVRIOPort(cpu, config)]));
  for (const config of TIMERS) new AVRTimer(cpu, config);
  const usart = new AVRUSART(
    cpu,
    { ...usart0Config, rxCompleteInterrupt: vector(25), dataRegisterEmptyInterrupt: vector(26), txCompleteInterrupt: vector(27) },
    CLOCK_HZ,
  );
  const adc = new AVRADC(cpu, {
    ...adcConfig,
    adcInterrupt: vector(29),
    numChannels: 16,
    muxInputMask: 0x3f,
    muxChannels: ADC_CHANNELS,
  });
  adc.avcc = VCC_VOLTS;
  return { cpu, ports, usart, adc };
}
