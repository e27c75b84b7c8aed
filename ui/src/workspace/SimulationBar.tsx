import type { SimulatedPart } from '../core';
import type { BoardSimulation } from '../run/board-simulation';
import type { UiStrings } from '../strings';
import { useRedrawEachFrame } from '../use-redraw-each-frame';

/**
 * Under the circuit while the simulated board runs: what it is, its Stop button, and a slider for
 * each light sensor and potentiometer (the buttons are pressed in the picture itself).
 */
export function SimulationBar({
  parts,
  simulation,
  strings: s,
  onStop,
}: {
  parts: readonly SimulatedPart[];
  simulation: BoardSimulation;
  strings: UiStrings;
  onStop: () => void;
}) {
  useRedrawEachFrame(simulation);
  const sensors = parts.filter((part) => part.kind === 'photoresistor' || part.kind === 'potentiometer');
  return (
    <div class="sim-bar">
      <div class="sim-head">
        <span class="sim-status">{s.simulatorBar}</span>
        {parts.some((part) => part.kind === 'pushbutton') && <span class="sim-hint">{s.simulatorPressHint}</span>}
        <button type="button" class="sim-stop" onClick={onStop}>
          {s.simulatorStop}
        </button>
      </div>
      {sensors.map((sensor) => {
        const light = sensor.kind === 'photoresistor';
        return (
          <label class="sim-slider" key={`${sensor.id}/${sensor.pin}`}>
            <span class="sim-slider-name">{light ? s.simulatorLight(sensor.id) : s.simulatorKnob(sensor.id)}</span>
            <span class="sim-slider-end">{light ? s.simulatorDark : s.simulatorKnobDown}</span>
            <input
              type="range"
              min={0}
              max={100}
              value={Math.round(simulation.slider(sensor) * 100)}
              onInput={(e) => simulation.slide(sensor, Number(e.currentTarget.value) / 100)}
            />
            <span class="sim-slider-end">{light ? s.simulatorBright : s.simulatorKnobUp}</span>
          </label>
        );
      })}
    </div>
  );
}
