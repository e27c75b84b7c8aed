// The Plot view's chart, drawn by uPlot (small, fast, no dependencies; docs/decisions.md). Loaded
// with the first Plot view, so the first screen does not wait for it.
// First: uPlot reads the page's language as it loads.
import './plot-locale';
import uPlot from 'uplot';
import 'uplot/dist/uPlot.min.css';
import type { PlotData } from './plot-readings';

// Bright enough on the dark panel, told apart by children with common colour blindness first.
const COLOURS = ['#38bdf8', '#f59e0b', '#34d399', '#f472b6', '#a78bfa', '#facc15', '#fb7185', '#2dd4bf'];
const AXIS = { stroke: '#94a3b8', grid: { stroke: '#1e293b' }, ticks: { stroke: '#334155' } };

export interface PlotChart {
  /** Draws `data`, its series named `names`; `xName` names the line numbers in the legend. */
  show(data: PlotData, names: string[], xName: string): void;
  resize(width: number, height: number): void;
  destroy(): void;
}

export function createPlotChart(host: HTMLElement, width: number, height: number): PlotChart {
  let chart: uPlot | null = null;
  let shownNames = '';
  let size = { width, height };
  const make = (names: string[], xName: string) =>
    new uPlot(
      {
        ...size,
        scales: { x: { time: false } },
        axes: [AXIS, AXIS],
        cursor: { drag: { x: false, y: false } },
        series: [
          { label: xName },
          ...names.map((label, i) => ({
            label,
            stroke: COLOURS[i % COLOURS.length],
            width: 2,
            spanGaps: true,
            points: { show: false },
          })),
        ],
      },
      undefined,
      host,
    );
  return {
    show(data, names, xName) {
      // A new series (or language) needs a chart of its own.
      const named = [xName, ...names].join('\n');
      if (chart === null || named !== shownNames) {
        chart?.destroy();
        chart = make(names, xName);
        shownNames = named;
      }
      chart.setData([data.x, ...data.columns]);
    },
    resize(newWidth, newHeight) {
      size = { width: newWidth, height: newHeight };
      chart?.setSize(size);
    },
    destroy() {
      chart?.destroy();
      chart = null;
    },
  };
}
