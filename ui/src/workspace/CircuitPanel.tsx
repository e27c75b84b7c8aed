import { render } from 'preact';
import { useLayoutEffect, useMemo, useRef } from 'preact/hooks';
import { circuitPicture } from './circuit-picture';
import { PictureOverlay, type PlacedPart } from './PictureOverlay';
import { findPartShape } from './picture-parts';
import { RunOutput } from './RunOutput';
import { SimulationBar } from './SimulationBar';
import type { ScreenProps } from './use-model-state';

export function CircuitPanel({ model, state }: ScreenProps) {
  const s = model.strings;
  const lesson = model.lesson;
  const simulation = state.simulation;
  const simulating = simulation !== null;
  const picture = useMemo(
    () => circuitPicture(model.core, lesson, state.circuit, state.circuitView, state.boardId, simulating),
    [model, lesson, state.circuit, state.circuitView, state.boardId, simulating],
  );
  const simulatedParts = model.simulatedParts;
  const pictureBox = useRef<HTMLDivElement>(null);

  // While the simulated board runs, its parts are drawn over the core's picture, inside its <svg>.
  useLayoutEffect(() => {
    const svg = pictureBox.current?.querySelector('svg');
    if (!simulation || !svg) return;
    const ledLabel = model.board.labels.led;
    const hasParts = model.shownCircuit.parts.length > 0;
    const placed = simulatedParts.flatMap((part): PlacedPart[] => {
      const shape = part.kind === 'led' || part.kind === 'pushbutton' ? findPartShape(svg, part, ledLabel, hasParts) : null;
      return shape ? [{ part, shape }] : [];
    });
    const layer = document.createElementNS('http://www.w3.org/2000/svg', 'g');
    layer.setAttribute('class', 'sim-layer');
    svg.append(layer);
    render(<PictureOverlay parts={placed} simulation={simulation} />, layer);
    return () => {
      render(null, layer);
      layer.remove();
    };
  }, [model, picture, simulation, simulatedParts]);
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
        {simulation && (
          <SimulationBar
            parts={simulatedParts}
            simulation={simulation}
            strings={s}
            onStop={() => model.flows.stopSimulation()}
          />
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
