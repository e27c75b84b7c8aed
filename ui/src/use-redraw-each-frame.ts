import { useLayoutEffect, useState } from 'preact/hooks';

/** Something that tells its listeners when it has changed. */
export interface Changing {
  subscribe(listener: () => void): () => void;
}

/**
 * Redraws the calling component with the source's changes, at most once a frame however often
 * they come (a flood of changes must not keep the page from answering the child).
 */
export function useRedrawEachFrame(source: Changing): void {
  const [, setFrame] = useState(0);
  useLayoutEffect(() => {
    let frame: number | null = null;
    const stop = source.subscribe(() => {
      frame ??= requestAnimationFrame(() => {
        frame = null;
        setFrame((n) => n + 1);
      });
    });
    return () => {
      stop();
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [source]);
}
