import { useLayoutEffect, useState } from 'preact/hooks';
import type { BoardSimulation } from '../run/board-simulation';

/** Redraws with the simulated board's changes, at most once a frame however often it reports. */
export function useSimulation(simulation: BoardSimulation): void {
  const [, setFrame] = useState(0);
  useLayoutEffect(() => {
    let frame: number | null = null;
    const stop = simulation.subscribe(() => {
      frame ??= requestAnimationFrame(() => {
        frame = null;
        setFrame((n) => n + 1);
      });
    });
    return () => {
      stop();
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [simulation]);
}
