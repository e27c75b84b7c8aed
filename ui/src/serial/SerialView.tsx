import type { ComponentChild } from 'preact';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { UiStrings } from '../strings';
import type { SerialEntry, SerialFeed, SerialNote } from './serial-feed';
import { useFeed } from './use-feed';

function noteText(note: SerialNote, s: UiStrings): string {
  switch (note.kind) {
    case 'opened':
      return s.serialOpened(note.port, note.speed);
    case 'ended':
      return s.serialEnded[note.reason];
    case 'missed':
      return s.serialMissed(note.count);
  }
}

// The board's lines as one text each run between notes, so thousands of lines are a few nodes.
function lineRuns(entries: readonly SerialEntry[], s: UiStrings): ComponentChild[] {
  const shown: ComponentChild[] = [];
  let run = '';
  entries.forEach((entry, i) => {
    if (entry.kind === 'line') {
      run += `${entry.text}\n`;
      return;
    }
    if (run !== '') shown.push(run);
    run = '';
    const detail = entry.note.kind === 'ended' ? entry.note.detail : '';
    shown.push(
      <span key={i} class="serial-note" title={detail || undefined}>
        {`${noteText(entry.note, s)}\n`}
      </span>,
    );
  });
  if (run !== '') shown.push(run);
  return shown;
}

/** The board's serial lines as they come, with pause, clear and keep-scrolling. */
export function SerialView({ feed, strings: s }: { feed: SerialFeed; strings: UiStrings }) {
  const entries = useFeed(feed);
  const [keepScrolling, setKeepScrolling] = useState(true);
  const text = useRef<HTMLPreElement>(null);
  useLayoutEffect(() => {
    if (keepScrolling && text.current) text.current.scrollTop = text.current.scrollHeight;
  });
  const waiting = !entries.some((entry) => entry.kind === 'line');
  return (
    <div class="serial-view">
      <SerialTools feed={feed} strings={s}>
        <label class="serial-follow">
          <input
            type="checkbox"
            checked={keepScrolling}
            onChange={(e) => setKeepScrolling(e.currentTarget.checked)}
          />
          {s.serialKeepScrolling}
        </label>
      </SerialTools>
      <pre class="serial-lines" ref={text}>
        {lineRuns(entries, s)}
        {waiting && <span class="serial-waiting">{s.serialWaiting}</span>}
      </pre>
    </div>
  );
}

/** Pause and Clear, which the Serial and Plot views share (they show the same lines). */
export function SerialTools({
  feed,
  strings: s,
  children,
}: {
  feed: SerialFeed;
  strings: UiStrings;
  children?: ComponentChild;
}) {
  return (
    <div class="serial-tools">
      <button type="button" class="btn-ghost" onClick={() => feed.setPaused(!feed.paused)}>
        {feed.paused ? s.serialResume : s.serialPause}
      </button>
      <button type="button" class="btn-ghost" onClick={() => feed.clear()}>
        {s.serialClear}
      </button>
      {children}
    </div>
  );
}
