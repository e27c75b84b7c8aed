// Where the simulated parts are in a circuit picture the core drew, found by what the core already
// writes into it (the picture itself is never changed): a part is the group whose last text is its
// id, its body the group's first rectangle or circle; the board's own LED, drawn only in the
// picture of a circuit without parts, is the circle its label follows.
import type { SimulatedPart } from '../core';

export interface PartShape {
  /** The body's box in the picture's coordinates. */
  x: number;
  y: number;
  width: number;
  height: number;
  round: boolean;
  /** The body's fill, the colour an LED glows in. */
  fill: string;
}

const number = (element: Element, name: string) => Number(element.getAttribute(name) ?? 0);

function shapeOf(body: Element): PartShape {
  const fill = body.getAttribute('fill') ?? '#fde68a';
  if (body.tagName.toLowerCase() === 'circle') {
    const r = number(body, 'r');
    return { x: number(body, 'cx') - r, y: number(body, 'cy') - r, width: 2 * r, height: 2 * r, round: true, fill };
  }
  return { x: number(body, 'x'), y: number(body, 'y'), width: number(body, 'width'), height: number(body, 'height'), round: false, fill };
}

const isShape = (element: Element) => ['rect', 'circle'].includes(element.tagName.toLowerCase());
const isText = (element: Element | null) => element?.tagName.toLowerCase() === 'text';

/**
 * The part's body in `picture` (the core's `<svg>`), or null when the picture does not show it.
 * `ledLabel` is the board's label of its own LED; `hasParts` whether the circuit has any.
 */
export function findPartShape(picture: Element, part: SimulatedPart, ledLabel: string, hasParts: boolean): PartShape | null {
  if (part.id === '') {
    if (hasParts) return null;
    const led = Array.from(picture.children).find(
      (element) => element.tagName.toLowerCase() === 'circle' && isText(element.nextElementSibling) && element.nextElementSibling!.textContent === ledLabel,
    );
    return led ? shapeOf(led) : null;
  }
  for (const group of Array.from(picture.children)) {
    if (group.tagName.toLowerCase() !== 'g') continue;
    const children = Array.from(group.children);
    if (children.filter(isText).at(-1)?.textContent !== part.id) continue;
    const body = children.find(isShape);
    return body ? shapeOf(body) : null;
  }
  return null;
}
