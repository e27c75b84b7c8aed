// Types of build/wasm/voltwise-help.mjs, the offline checks: a module of their own, which the page
// loads after it has drawn. Every function takes texts and returns JSON text; the page's wrapper
// parses it.

export interface VoltwiseHelp {
  /**
   * JSON text of the hints ([{kind, line?, text}]) about the pins the sketch uses against the
   * circuit (JSON text; anything else is no circuit) on the board, in the language ("zh" or
   * English).
   */
  checkSketchPins(code: unknown, circuitJson: unknown, boardId: unknown, lang: unknown): string;
  /** JSON text of the circuit's safety hints ([{kind, text}]) on the board, in the language. */
  circuitSafetyHints(circuitJson: unknown, boardId: unknown, lang: unknown): string;
  /**
   * JSON text of the explanation ({kind, line?, text}) of the first known mistake in a run's
   * text, with the sketch that was run; null when it shows none.
   */
  explainRunOutput(output: unknown, code: unknown, lang: unknown): string | null;
  /**
   * JSON text of the parts a simulated board brings to life in the circuit (JSON text; anything
   * else is no circuit) on the board: [{id, kind, pin, activeHigh}], the board's own LED first
   * (id "").
   */
  simulatedParts(circuitJson: unknown, boardId: unknown): string;
}

declare function createVoltwiseHelp(moduleOverrides?: object): Promise<VoltwiseHelp>;
export default createVoltwiseHelp;
