import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { circuitPicture } from './circuit-picture';
import { RunOutput } from './RunOutput';
import type { ScreenProps } from './use-model-state';

type SimulatedBoardViewModule = typeof import('./SimulatedBoardView');
let simulatedBoardView: SimulatedBoardViewModule | null = null;

/** The simulated board's view, loaded the first time a simulated board runs. */
function useSimulatedBoardView(running: boolean): SimulatedBoardViewModule | null {
  const [, loaded] = useState(0);
  useEffect(() => {
    if (running && !simulatedBoardView) {
      void import('./SimulatedBoardView').then((module) => {
        simulatedBoardView = module;
        loaded((n) => n + 1);
      });
    }
  }, [running]);
  return running ? simulatedBoardView : null;
}

export function CircuitPanel({ model, state }: ScreenProps) {
  const s = model.strings;
  const lesson = model.lesson;
  const simulation = state.simulation;
  const simulating = simulation !== null;
  const picture = useMemo(
    () => circuitPicture(model.core, lesson, state.circuit, state.circuitView, state.boardId, simulating),
    [model, lesson, state.circuit, state.circuitView, state.boardId, simulating],
  );
  const pictureBox = useRef<HTMLDivElement>(null);
  const boardView = useSimulatedBoardView(simulating);
  const locked = state.tutorBusy || state.runInProgress;
  const safetyHints = model.safetyHints;
  return (
    <section class="panel circuit">
      <div class="panel-head">
        <div class="panel-sub">{model.panelTitle}</div>
        <div class="panel-head-tools">
          <div class="view-toggle">
            <button
              type="button"
              class={state.circuitView === 'schematic' ? 'active' : undefined}
              onClick={() => model.set({ circuitView: 'schematic' })}
            >
              {s.viewSchematic}
            </button>
            <button
              type="button"
              class={state.circuitView === 'breadboard' ? 'active' : undefined}
              onClick={() => model.set({ circuitView: 'breadboard' })}
            >
              {s.viewBreadboard}
            </button>
          </div>
          <button
            type="button"
            class="load-btn"
            title={s.loadTitle}
            disabled={locked}
            onClick={() => model.set({ loadOpen: true })}
          >
            {s.load}
          </button>
        </div>
      </div>
      <div class="circuit-body">
        {/* The SVG comes from the core's renderers and lesson illustrations, never from the tutor. */}
        <div class="circuit-svg" ref={pictureBox} dangerouslySetInnerHTML={{ __html: picture }} />
        {simulation && boardView && (
          <boardView.SimulatedBoardView model={model} simulation={simulation} pictureBox={pictureBox} picture={picture} />
        )}
        {safetyHints.length > 0 && (
          <ul class="safety-hints" aria-label={s.safetyHintsLabel}>
            {safetyHints.map((hint) => (
              <li key={`${hint.kind}:${hint.text}`}>{`⚠️ ${hint.text}`}</li>
            ))}
          </ul>
        )}
        {!state.currentCourse && <div class="parts">{lesson.parts[state.lang]}</div>}
      </div>
      {simulating && <RunOutput model={model} state={state} />}
    </section>
  );
}
