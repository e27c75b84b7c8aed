import { useMemo } from 'preact/hooks';
import { circuitPicture } from './circuit-picture';
import type { ScreenProps } from './use-model-state';

export function CircuitPanel({ model, state }: ScreenProps) {
  const s = model.strings;
  const lesson = model.lesson;
  const picture = useMemo(
    () => circuitPicture(model.core, lesson, state.circuit, state.circuitView, state.boardId),
    [model, lesson, state.circuit, state.circuitView, state.boardId],
  );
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
        <div class="circuit-svg" dangerouslySetInnerHTML={{ __html: picture }} />
        {safetyHints.length > 0 && (
          <ul class="safety-hints" aria-label={s.safetyHintsLabel}>
            {safetyHints.map((hint) => (
              <li key={`${hint.kind}:${hint.text}`}>{`⚠️ ${hint.text}`}</li>
            ))}
          </ul>
        )}
        {!state.currentCourse && <div class="parts">{lesson.parts[state.lang]}</div>}
      </div>
    </section>
  );
}
