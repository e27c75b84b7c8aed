// What the Serial and Plot views show: the lines a sketch sent, whatever sent them (a board's port
// today), with notes of where they came from and why they stopped. It keeps the last KEPT_ENTRIES
// and knows nothing of the screen; the views redraw when it changes.
import type { SerialEndReason } from '../ports/toolchain';

/** As many as the views show; older entries go. */
export const KEPT_ENTRIES = 2000;
/** As many of the last lines as the tutor is shown. */
export const LINES_FOR_TUTOR = 20;

export type SerialNote =
  | { kind: 'opened'; port: string; speed: number }
  | { kind: 'ended'; reason: SerialEndReason; detail: string }
  | { kind: 'missed'; count: number };

export type SerialEntry =
  /** `reading`: the line's number since the page started, counting the ones missed too. */
  | { kind: 'line'; text: string; reading: number }
  | { kind: 'note'; note: SerialNote };

export class SerialFeed {
  private live: SerialEntry[] = [];
  private frozen: readonly SerialEntry[] | null = null;
  private readings = 0;
  private lastLines: string[] = [];
  private readonly listeners = new Set<() => void>();

  /** What the views show: the entries as they come, or as they were when paused. */
  get shown(): readonly SerialEntry[] {
    return this.frozen ?? this.live;
  }

  get paused(): boolean {
    return this.frozen !== null;
  }

  /** The last lines that arrived this session, oldest first, for the tutor (Clear keeps them). */
  get recentLines(): readonly string[] {
    return this.lastLines;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Lines arrived, after `missed` others that came too fast to be passed on. */
  linesArrived(lines: readonly string[], missed = 0): void {
    if (missed > 0) {
      this.readings += missed;
      this.add([{ kind: 'note', note: { kind: 'missed', count: missed } }]);
    }
    this.add(lines.map((text) => ({ kind: 'line', text, reading: ++this.readings })));
    this.lastLines = [...this.lastLines, ...lines.slice(-LINES_FOR_TUTOR)].slice(-LINES_FOR_TUTOR);
    this.changedIfShown();
  }

  /** Lines come from somewhere new. */
  opened(port: string, speed: number): void {
    this.note({ kind: 'opened', port, speed });
  }

  /** No more lines come, for `reason`. */
  ended(reason: SerialEndReason, detail = ''): void {
    this.note({ kind: 'ended', reason, detail });
  }

  /** Holds what the views show (lines still arrive and are kept), or lets it follow again. */
  setPaused(paused: boolean): void {
    if (paused === this.paused) return;
    this.frozen = paused ? [...this.live] : null;
    this.changed();
  }

  /** Empties the views; a paused view stays paused, empty. */
  clear(): void {
    this.live = [];
    if (this.frozen) this.frozen = [];
    this.changed();
  }

  private note(note: SerialNote): void {
    this.add([{ kind: 'note', note }]);
    this.changedIfShown();
  }

  private add(entries: SerialEntry[]): void {
    this.live.push(...entries.slice(-KEPT_ENTRIES));
    if (this.live.length > KEPT_ENTRIES) this.live.splice(0, this.live.length - KEPT_ENTRIES);
  }

  // While paused the views show nothing new.
  private changedIfShown(): void {
    if (!this.paused) this.changed();
  }

  private changed(): void {
    for (const listener of this.listeners) listener();
  }
}
