import { useLayoutEffect, useState } from 'preact/hooks';
import type { SerialEntry, SerialFeed } from './serial-feed';

/**
 * What the feed shows, redrawn at most once a frame however fast lines arrive (a flood must not
 * keep the page from answering the child).
 */
export function useFeed(feed: SerialFeed): readonly SerialEntry[] {
  const [, setFrame] = useState(0);
  useLayoutEffect(() => {
    let frame: number | null = null;
    const stop = feed.subscribe(() => {
      frame ??= requestAnimationFrame(() => {
        frame = null;
        setFrame((n) => n + 1);
      });
    });
    return () => {
      stop();
      if (frame !== null) cancelAnimationFrame(frame);
    };
  }, [feed]);
  return feed.shown;
}
