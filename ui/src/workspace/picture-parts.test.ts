// @vitest-environment happy-dom
// The simulated parts found in the core's own pictures of the lessons, both views, as the circuit
// panel shows them while the simulated board runs: a change to the pictures that loses a part
// shows here first.
import { beforeAll, describe, expect, it } from 'vitest';
import { type Core, type Help, loadCore, loadHelp } from '../core';
import { circuitPicture } from './circuit-picture';
import { findPartShape } from './picture-parts';

let core: Core;
let help: Help;
beforeAll(async () => {
  [core, help] = await Promise.all([loadCore(), loadHelp()]);
});

function pictureOf(svg: string): Element {
  const box = document.createElement('div');
  box.innerHTML = svg;
  return box.firstElementChild!;
}

describe('the simulated parts in the pictures', () => {
  it('finds every LED and button of every lesson on the Mega, in both views', () => {
    const board = core.boardById('mega');
    for (const lesson of core.lessonsForBoard('mega')) {
      const parts = help.simulatedParts(lesson.circuitModel, 'mega');
      const hasParts = lesson.circuitModel.parts.length > 0;
      for (const view of ['schematic', 'breadboard'] as const) {
        const picture = pictureOf(circuitPicture(core, lesson, null, view, 'mega', true));
        for (const part of parts.filter((p) => p.kind === 'led' || p.kind === 'pushbutton')) {
          const found = findPartShape(picture, part, board.labels.led, hasParts);
          // The board's own LED is drawn only in the picture of a circuit without parts.
          const shown = part.id !== '' || !hasParts;
          expect(found !== null, `${lesson.id} ${view} ${part.id || 'board LED'}`).toBe(shown);
        }
      }
    }
  });

  it('reads the body’s box and colour', () => {
    const [lesson] = core.lessonsForBoard('mega').filter((l) => l.id === 'button');
    const picture = pictureOf(circuitPicture(core, lesson, null, 'schematic', 'mega', true));
    const led = { id: 'led1', kind: 'led', pin: 8, activeHigh: true } as const;
    expect(findPartShape(picture, led, 'Pin 13', true)).toEqual({ x: 269, y: 103, width: 78, height: 34, round: false, fill: '#fca5a5' });
    const blink = pictureOf(core.lessonsForBoard('mega')[0].circuit);
    const boardLed = { id: '', kind: 'led', pin: 13, activeHigh: true } as const;
    expect(findPartShape(blink, boardLed, 'Pin 13', false)).toEqual({ x: 291, y: 83, width: 18, height: 18, round: true, fill: '#fde68a' });
    expect(findPartShape(blink, { ...led, id: 'nowhere' }, 'Pin 13', false)).toBeNull();
  });
});
