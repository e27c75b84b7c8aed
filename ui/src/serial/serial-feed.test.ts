import { describe, expect, it } from 'vitest';
import { KEPT_ENTRIES, LINES_FOR_TUTOR, SerialFeed } from './serial-feed';

const texts = (feed: SerialFeed) => feed.shown.map((entry) => (entry.kind === 'line' ? entry.text : entry.note.kind));

describe('SerialFeed', () => {
  it('keeps the last entries, numbering the lines with the missed ones counted', () => {
    const feed = new SerialFeed();
    let changes = 0;
    feed.subscribe(() => changes++);
    feed.opened('/dev/ttyACM0', 9600);
    feed.linesArrived(Array.from({ length: KEPT_ENTRIES }, (_, i) => `${i}`));
    feed.linesArrived(['late'], 5);
    expect(feed.shown).toHaveLength(KEPT_ENTRIES);
    expect(texts(feed).slice(0, 2)).toEqual(['2', '3']);
    expect(feed.shown.slice(-2)).toEqual([
      { kind: 'note', note: { kind: 'missed', count: 5 } },
      { kind: 'line', text: 'late', reading: KEPT_ENTRIES + 6 },
    ]);
    expect(changes).toBe(3);
    // One flood batch larger than what is kept.
    feed.linesArrived(Array.from({ length: KEPT_ENTRIES + 10 }, (_, i) => `f${i}`));
    expect(texts(feed)[0]).toBe('f10');
  });

  it('holds what it shows while paused, lines still kept, and clears to empty', () => {
    const feed = new SerialFeed();
    let changes = 0;
    feed.subscribe(() => changes++);
    feed.linesArrived(['1']);
    feed.setPaused(true);
    feed.linesArrived(['2']);
    feed.ended('portGone');
    expect(texts(feed)).toEqual(['1']);
    expect(changes).toBe(2);
    feed.setPaused(false);
    expect(texts(feed)).toEqual(['1', '2', 'ended']);
    feed.setPaused(true);
    feed.clear();
    feed.linesArrived(['3']);
    expect(feed.shown).toEqual([]);
    feed.setPaused(false);
    expect(texts(feed)).toEqual(['3']);
  });

  it('remembers the last lines for the tutor, whatever the views show', () => {
    const feed = new SerialFeed();
    expect(feed.recentLines).toEqual([]);
    feed.linesArrived(Array.from({ length: 30 }, (_, i) => `${i}`));
    feed.clear();
    feed.linesArrived(['last']);
    expect(feed.recentLines).toHaveLength(LINES_FOR_TUTOR);
    expect(feed.recentLines.at(0)).toBe('11');
    expect(feed.recentLines.at(-1)).toBe('last');
  });
});
