// One run of the simulated board as the workspace shows it: the pins' levels the simulation
// reports (for the picture's LEDs) and the child's hands on the circuit, the buttons held down and
// the sliders set, which it passes on to the simulation. The picture and its controls redraw when
// it changes. Loaded with the first run on the simulated board, as the simulator is.
import type { SimulatedPart } from '../core';
import type { Simulation } from '../simulator/simulation';

/** Where a light sensor's or potentiometer's slider starts. */
export const SLIDER_START = 0.5;

export class BoardSimulation {
  private levels: readonly number[] = [];
  private readonly held = new Set<number>();
  private readonly sliders = new Map<number, number>();
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly simulation: Simulation,
    parts: readonly SimulatedPart[],
  ) {
    this.addSensors(parts);
  }

  /**
   * Each light sensor and potentiometer among `parts` not seen before starts with its slider half
   * way (the circuit may change while the board runs).
   */
  addSensors(parts: readonly SimulatedPart[]): void {
    for (const part of parts) {
      const sensor = part.kind === 'photoresistor' || part.kind === 'potentiometer';
      if (sensor && !this.sliders.has(part.pin)) this.slide(part, SLIDER_START);
    }
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** How long the pin was driven high in the last report, 0 to 1 (a PWM pin's duty cycle). */
  level(pin: number): number {
    return this.levels[pin] ?? 0;
  }

  /** The pins' levels the simulation reported. */
  reported(levels: readonly number[]): void {
    this.levels = levels;
    this.changed();
  }

  isHeld(button: SimulatedPart): boolean {
    return this.held.has(button.pin);
  }

  /** A button pressed (it drives its pin) or let go (the pin's pull-up or pull-down has it). */
  hold(button: SimulatedPart, down: boolean): void {
    if (down === this.isHeld(button)) return;
    if (down) this.held.add(button.pin);
    else this.held.delete(button.pin);
    this.simulation.setInput(button.pin, down ? button.activeHigh : null);
    this.changed();
  }

  /** A light sensor's or potentiometer's slider, 0 (dark, turned down) to 1. */
  slider(sensor: SimulatedPart): number {
    return this.sliders.get(sensor.pin) ?? SLIDER_START;
  }

  slide(sensor: SimulatedPart, value: number): void {
    this.sliders.set(sensor.pin, value);
    this.simulation.setAnalog(sensor.pin, sensor.activeHigh ? value : 1 - value);
    this.changed();
  }

  /** Ends the simulation. */
  stop(): void {
    this.simulation.stop();
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
