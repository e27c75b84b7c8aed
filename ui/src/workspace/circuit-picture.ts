import type { CircuitModel, Core, Lesson } from '../core';

/**
 * The SVG of the circuit panel. The schematic is drawn for any model; the breadboard only for a
 * circuit that is not the lesson's own (whose hand-drawn illustration reads better), or while the
 * simulated board runs (the drawn breadboard names its parts, so they can light up). Whatever a
 * renderer cannot draw falls back to the illustration without a word.
 */
export function circuitPicture(
  core: Core,
  lesson: Lesson,
  circuit: CircuitModel | null,
  view: 'schematic' | 'breadboard',
  boardId: string,
  simulating = false,
): string {
  const model = circuit ?? lesson.circuitModel;
  if (view === 'schematic') return core.renderSchematic(model, boardId) ?? lesson.circuit;
  if (model !== lesson.circuitModel || simulating) return core.renderBreadboard(model, boardId) ?? lesson.circuit;
  return lesson.circuit;
}
