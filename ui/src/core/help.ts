// The offline checks: the sketch's pins against the circuit, a run's text explained, the circuit's
// safety hints, and the parts a simulated board brings to life. They are a WebAssembly module of their own, which the page loads after it has
// drawn, so that its first screen does not wait for them; this turns the module's JSON text into
// typed hints.
import type { VoltwiseHelp } from '@voltwise/help';
import { jsonText } from './json-text';
import type { CircuitModel, Hint, Lang, SimulatedPart } from './types';

export interface Help {
  /** What does not fit between the pins the sketch uses and the circuit on the board. */
  checkSketchPins(code: string, circuit: CircuitModel | null, boardId: string, lang: Lang): Hint[];
  /** Wiring in the circuit that can burn a part or hurt the board. */
  circuitSafetyHints(circuit: CircuitModel | null, boardId: string, lang: Lang): Hint[];
  /** The first known mistake a run's text shows, explained for a child; null for none. */
  explainRunOutput(output: string, code: string, lang: Lang): Hint | null;
  /** The LEDs, buttons and sensors of the circuit a simulated board works, its own LED first. */
  simulatedParts(circuit: CircuitModel | null, boardId: string): SimulatedPart[];
}

/** Finds nothing: what the page goes on with should the module fail to load. */
export const noHelp: Help = {
  checkSketchPins: () => [],
  circuitSafetyHints: () => [],
  explainRunOutput: () => null,
  simulatedParts: () => [],
};

function wrap(module: VoltwiseHelp): Help {
  return {
    checkSketchPins: (code, circuit, boardId, lang) =>
      JSON.parse(module.checkSketchPins(code, jsonText(circuit), boardId, lang)) as Hint[],
    circuitSafetyHints: (circuit, boardId, lang) =>
      JSON.parse(module.circuitSafetyHints(jsonText(circuit), boardId, lang)) as Hint[],
    explainRunOutput: (output, code, lang) => {
      const hint = module.explainRunOutput(output, code, lang);
      return hint === null ? null : (JSON.parse(hint) as Hint);
    },
    simulatedParts: (circuit, boardId) =>
      JSON.parse(module.simulatedParts(jsonText(circuit), boardId)) as SimulatedPart[],
  };
}

let loading: Promise<Help> | null = null;

/** Loads the module (a chunk of the page's own) on first call; later calls share the instance. */
export function loadHelp(): Promise<Help> {
  loading ??= import('@voltwise/help').then(async ({ default: create }) => wrap(await create()));
  return loading;
}
