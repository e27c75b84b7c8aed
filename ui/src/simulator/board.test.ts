// The lessons' sketches compiled for real and run on the simulated Mega as fast as it goes: the
// LED blinks once a second, the button lights the LED, the breathing light's PWM rises and falls,
// and the night light's readings follow the voltage on A0.
import { beforeAll, describe, expect, it } from 'vitest';
import { compileForMega } from '../../test-support/mega-compiler';
import { loadCore } from '../core';
import { SimulatedBoard } from './board';
import { parseIntelHex } from './intel-hex';
import { CLOCK_HZ, FLASH_BYTES } from './mega2560';
import { SerialLines } from './serial-lines';

const images = new Map<string, string>();

beforeAll(async () => {
  const core = await loadCore();
  // One compile at a time: the first builds the Arduino core, the others then share it.
  for (const lesson of core.lessonsForBoard('mega')) images.set(lesson.id, await compileForMega(lesson.code.en));
}, 600_000);

function boardFor(lessonId: string): SimulatedBoard {
  return new SimulatedBoard(parseIntelHex(images.get(lessonId)!, FLASH_BYTES));
}

/** Runs `ms` of simulated time in steps of `stepMs`, giving the pin levels of each step. */
function run(board: SimulatedBoard, ms: number, stepMs = 10): Float32Array[] {
  const steps: Float32Array[] = [];
  for (let t = stepMs; t <= ms; t += stepMs) {
    board.runTo(board.cycles + (stepMs * CLOCK_HZ) / 1000);
    steps.push(board.takeLevels());
  }
  return steps;
}

const LED_BUILTIN = 13;
const BUTTON = 2;
const LED = 8;
const PWM_LED = 9;
const A0 = 54;

describe('the simulated Mega runs the lessons', () => {
  it('blinks the built-in LED once a second', () => {
    const board = boardFor('blink');
    const lit = run(board, 4_500).map((step) => step[LED_BUILTIN] > 0.5);
    // On at once, off after a second, on again after two… each change seen in its 10 ms step.
    const changes = lit.flatMap((on, i) => (i > 0 && on !== lit[i - 1] ? [(i + 1) * 10] : []));
    expect(lit[0]).toBe(true);
    expect(changes.map((ms) => Math.round(ms / 100) * 100)).toEqual([1000, 2000, 3000, 4000]);
  });

  it('lights the LED while the button is pressed', () => {
    const board = boardFor('button');
    board.setInput(BUTTON, null);
    expect(run(board, 100).at(-1)![LED]).toBe(0);
    board.setInput(BUTTON, false);
    expect(run(board, 50).at(-1)![LED]).toBe(1);
    board.setInput(BUTTON, null);
    expect(run(board, 50).at(-1)![LED]).toBe(0);
  });

  it('breathes the LED through PWM', () => {
    const board = boardFor('fade');
    // 256 steps of 6 ms up, then down: about 1.5 s each way.
    const duty = run(board, 3_000, 50).map((step) => step[PWM_LED]);
    const brightest = duty.indexOf(Math.max(...duty));
    expect(duty[brightest]).toBeGreaterThan(0.9);
    expect(brightest * 50).toBeGreaterThan(1_300);
    expect(brightest * 50).toBeLessThan(1_800);
    expect(duty[2]).toBeLessThan(0.2);
    expect(duty.at(-1)).toBeLessThan(0.2);
    expect(duty.slice(4, brightest).every((d, i, rising) => i === 0 || d >= rising[i - 1] - 0.02)).toBe(true);
  });

  it('sends readings that follow the light sensor’s voltage, and dims the LED with them', () => {
    const board = boardFor('nightlight');
    const lines = new SerialLines();
    const cases = [
      { volts: 0, reading: 0, duty: 1 },
      { volts: 1.25, reading: 256, duty: 0.75 },
      { volts: 2.5, reading: 512, duty: 0.5 },
      { volts: 5, reading: 1023, duty: 0 },
    ];
    for (const { volts, reading, duty } of cases) {
      board.setVoltage(A0, volts);
      run(board, 200);
      const readings = lines.feed(board.takeSerial());
      expect(readings.length).toBeGreaterThanOrEqual(3);
      expect(readings.at(-1)).toBe(String(reading));
      expect(run(board, 100).at(-1)![PWM_LED]).toBeCloseTo(duty, 1);
    }
    expect(board.serialBaud).toBeCloseTo(9600, -2);
  });
});
