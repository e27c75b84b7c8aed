import { PlotView } from '../serial/PlotView';
import { SerialView } from '../serial/SerialView';
import type { OutputView } from './model';
import type { ScreenProps } from './use-model-state';

/**
 * The space under ▶ Run: the run's text in the console and, once the board has been listened to,
 * its serial lines and their numbers drawn, one view at a time. Nothing while there is neither.
 */
export function RunOutput({ model, state }: ScreenProps) {
  const s = model.strings;
  const views: [OutputView, string][] = [];
  if (state.consoleText !== '') views.push(['console', `📜 ${s.outputConsole}`]);
  if (state.serialShown) views.push(['serial', `📟 ${s.outputSerial}`], ['plot', `📈 ${s.outputPlot}`]);
  if (views.length === 0) return null;
  const shown = views.some(([view]) => view === state.outputView) ? state.outputView : views[0][0];
  return (
    <div class={`run-output run-output-${shown}`}>
      {views.length > 1 && (
        <div class="output-tabs" role="tablist" aria-label={s.outputLabel}>
          {views.map(([view, label]) => (
            <button
              type="button"
              role="tab"
              key={view}
              aria-selected={view === shown}
              class={view === shown ? 'output-tab active' : 'output-tab'}
              onClick={() => model.set({ outputView: view })}
            >
              {label}
            </button>
          ))}
        </div>
      )}
      {shown === 'console' && <pre class="console">{state.consoleText}</pre>}
      {shown === 'serial' && <SerialView feed={model.serial} strings={s} />}
      {shown === 'plot' && <PlotView feed={model.serial} strings={s} />}
    </div>
  );
}
