import { useRedrawEachFrame } from '../use-redraw-each-frame';
import type { SerialEntry, SerialFeed } from './serial-feed';

/** What the feed shows, redrawn at most once a frame however fast lines arrive. */
export function useFeed(feed: SerialFeed): readonly SerialEntry[] {
  useRedrawEachFrame(feed);
  return feed.shown;
}
