import { useEffect, useRef } from 'preact/hooks';
import type { UiStrings } from '../strings';
import type { PlotChart } from './plot-chart';
import { plotData, type SeriesKey } from './plot-readings';
import type { SerialFeed } from './serial-feed';
import { SerialTools } from './SerialView';
import { useFeed } from './use-feed';

// The legend's space under the chart.
const LEGEND_HEIGHT = 40;

const seriesName = (key: SeriesKey, s: UiStrings) => ('label' in key ? key.label : s.plotSeries(key.place));

/** Every number of the board's lines drawn as its own coloured line over time. */
export function PlotView({ feed, strings: s }: { feed: SerialFeed; strings: UiStrings }) {
  const entries = useFeed(feed);
  const data = plotData(entries);
  const names = data.series.map((key) => seriesName(key, s));
  const host = useRef<HTMLDivElement>(null);
  const chart = useRef<PlotChart | null>(null);
  const latest = useRef({ data, names, xName: s.plotLine });
  latest.current = { data, names, xName: s.plotLine };

  useEffect(() => {
    let disposed = false;
    let resizes: ResizeObserver | null = null;
    void import('./plot-chart').then(({ createPlotChart }) => {
      const box = host.current;
      if (disposed || !box) return;
      const made = createPlotChart(box, box.clientWidth, Math.max(box.clientHeight - LEGEND_HEIGHT, 80));
      chart.current = made;
      made.show(latest.current.data, latest.current.names, latest.current.xName);
      resizes = new ResizeObserver(() =>
        made.resize(box.clientWidth, Math.max(box.clientHeight - LEGEND_HEIGHT, 80)),
      );
      resizes.observe(box);
    });
    return () => {
      disposed = true;
      resizes?.disconnect();
      chart.current?.destroy();
      chart.current = null;
    };
  }, []);

  useEffect(() => {
    chart.current?.show(data, names, s.plotLine);
  });

  return (
    <div class="serial-view">
      <SerialTools feed={feed} strings={s} />
      <div class="plot-area">
        <div class="plot-chart" ref={host} />
        {data.x.length === 0 && <p class="serial-waiting plot-empty">{s.plotEmpty}</p>}
      </div>
    </div>
  );
}
