import type { SimulatedPart } from '../core';
import type { BoardSimulation } from '../run/board-simulation';
import { useRedrawEachFrame } from '../use-redraw-each-frame';
import type { PartShape } from './picture-parts';

export interface PlacedPart {
  part: SimulatedPart;
  shape: PartShape;
}

/**
 * Drawn over the core's picture while the simulated board runs, in the picture's own coordinates:
 * each LED glows as brightly as its pin is high (a PWM pin's duty cycle) and is shaded while it is
 * dark; each push button can be held down with the mouse (or the keyboard).
 */
export function PictureOverlay({ parts, simulation }: { parts: readonly PlacedPart[]; simulation: BoardSimulation }) {
  useRedrawEachFrame(simulation);
  return (
    <>
      {parts.map(({ part, shape }, index) =>
        part.kind === 'led' ? (
          <LitLed key={`${part.id}/${part.pin}`} id={`sim-glow-${index}`} shape={shape} brightness={brightness(part, simulation)} />
        ) : (
          <HeldButton key={`${part.id}/${part.pin}`} part={part} shape={shape} simulation={simulation} />
        ),
      )}
    </>
  );
}

/** How bright an LED is: its pin's share of time high, or low for one lit by a low pin. */
export function brightness(led: SimulatedPart, simulation: BoardSimulation): number {
  const high = simulation.level(led.pin);
  return led.activeHigh ? high : 1 - high;
}

/** A shade over the part's body. */
function Shade({ shape, opacity }: { shape: PartShape; opacity: number }) {
  const { x, y, width, height } = shape;
  return shape.round ? (
    <circle cx={x + width / 2} cy={y + height / 2} r={width / 2} fill="#0b1020" opacity={opacity} />
  ) : (
    <rect x={x} y={y} width={width} height={height} rx={5} fill="#0b1020" opacity={opacity} />
  );
}

function LitLed({ id, shape, brightness: lit }: { id: string; shape: PartShape; brightness: number }) {
  const cx = shape.x + shape.width / 2;
  const cy = shape.y + shape.height / 2;
  return (
    <g class="sim-led" data-brightness={lit.toFixed(2)} pointer-events="none">
      <defs>
        <radialGradient id={id}>
          <stop offset="0" stop-color="#ffffff" />
          <stop offset="0.35" stop-color={shape.fill} />
          <stop offset="1" stop-color={shape.fill} stop-opacity="0" />
        </radialGradient>
      </defs>
      <Shade shape={shape} opacity={0.55 * (1 - lit)} />
      <circle cx={cx} cy={cy} r={0.45 * (shape.width + shape.height) + 8} fill={`url(#${id})`} opacity={lit} />
    </g>
  );
}

function HeldButton({ part, shape, simulation }: { part: SimulatedPart; shape: PartShape; simulation: BoardSimulation }) {
  const held = simulation.isHeld(part);
  const hold = (down: boolean) => simulation.hold(part, down);
  const pad = 4;
  return (
    <g
      class={held ? 'sim-button held' : 'sim-button'}
      role="button"
      tabIndex={0}
      aria-label={part.id}
      aria-pressed={held}
      onPointerDown={(e) => {
        (e.currentTarget as Element).setPointerCapture(e.pointerId);
        hold(true);
      }}
      onPointerUp={() => hold(false)}
      onPointerCancel={() => hold(false)}
      onLostPointerCapture={() => hold(false)}
      onKeyDown={(e) => (e.key === ' ' || e.key === 'Enter') && (e.preventDefault(), hold(true))}
      onKeyUp={(e) => (e.key === ' ' || e.key === 'Enter') && hold(false)}
    >
      <Shade shape={shape} opacity={held ? 0.35 : 0} />
      <rect
        x={shape.x - pad}
        y={shape.y - pad}
        width={shape.width + 2 * pad}
        height={shape.height + 2 * pad}
        rx={7}
        fill="transparent"
        stroke="#4cc9f0"
        stroke-width={held ? 3 : 1.5}
        stroke-dasharray={held ? undefined : '4 3'}
      />
    </g>
  );
}
