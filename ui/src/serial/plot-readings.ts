// The numbers of the board's lines, as the Plot view draws them: every number of a line is a
// reading of its own series over time. A number written after a label ("light:512", "Temp = 23.5")
// belongs to that label's series; the others to their place among the line's unlabelled numbers
// ("12 34": the first and the second series).
import type { SerialEntry } from './serial-feed';

/** A series: by its label, or by its place (from 1) among a line's unlabelled numbers. */
export type SeriesKey = { label: string } | { place: number };

export interface Reading {
  key: SeriesKey;
  value: number;
}

// An optional label (a word in any script, maybe of several words, then ":", "：" or "="), then a
// number that is not part of a longer word or number ("A0", "v1.2.3" and "0x1F" hold none).
const READING =
  /(?:([\p{L}_][\p{L}\p{N}_ ]*?)\s*[:：=]\s*)?(?<![\p{L}\p{N}_.])([-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?)(?![\p{L}\p{N}_.])/gu;

export function readingsOf(line: string): Reading[] {
  const readings: Reading[] = [];
  let place = 0;
  for (const [, label, number] of line.matchAll(READING)) {
    const value = Number(number);
    if (!Number.isFinite(value)) continue;
    readings.push({ key: label ? { label: label.trim() } : { place: ++place }, value });
  }
  return readings;
}

/** What the chart draws: the series in the order they first appear, and a column per series. */
export interface PlotData {
  series: SeriesKey[];
  /** The reading number of each plotted line (lines without numbers are left out). */
  x: number[];
  /** One value per x for each series; null where that line had none. */
  columns: (number | null)[][];
}

const keyText = (key: SeriesKey) => ('label' in key ? `l:${key.label}` : `p:${key.place}`);

// Lines are read once: the feed hands out the same entry objects until they are dropped.
const readCache = new WeakMap<SerialEntry, Reading[]>();

export function plotData(entries: readonly SerialEntry[]): PlotData {
  const data: PlotData = { series: [], x: [], columns: [] };
  const columnOf = new Map<string, number>();
  for (const entry of entries) {
    if (entry.kind !== 'line') continue;
    let readings = readCache.get(entry);
    if (!readings) readCache.set(entry, (readings = readingsOf(entry.text)));
    if (readings.length === 0) continue;
    const row = data.x.length;
    data.x.push(entry.reading);
    for (const column of data.columns) column.push(null);
    for (const { key, value } of readings) {
      let column = columnOf.get(keyText(key));
      if (column === undefined) {
        column = data.series.length;
        columnOf.set(keyText(key), column);
        data.series.push(key);
        data.columns.push(new Array<number | null>(row + 1).fill(null));
      }
      data.columns[column][row] = value;
    }
  }
  return data;
}
