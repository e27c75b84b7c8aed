// The circuit panel's share of a run on the simulated board: its parts drawn over the core's
// picture (inside its <svg>, in the picture's own coordinates) and the bar under it. Loaded with
// the first such run, so the page's first screen does not carry it.
import { type RefObject, render } from 'preact';
import { useLayoutEffect } from 'preact/hooks';
import type { BoardSimulation } from '../run/board-simulation';
import type { WorkspaceModel } from './model';
import { PictureOverlay, type PlacedPart } from './PictureOverlay';
import { findPartShape } from './picture-parts';
import { SimulationBar } from './SimulationBar';
import './simulated-board.css';

export function SimulatedBoardView({
  model,
  simulation,
  pictureBox,
  picture,
}: {
  model: WorkspaceModel;
  simulation: BoardSimulation;
  /** The element holding the core's picture. */
  pictureBox: RefObject<HTMLDivElement>;
  /** The picture's SVG text: the overlay is drawn again whenever the picture is. */
  picture: string;
}) {
  const parts = model.simulatedParts;
  useLayoutEffect(() => simulation.addSensors(parts), [simulation, parts]);
  useLayoutEffect(() => {
    const svg = pictureBox.current?.querySelector('svg');
    if (!svg) return;
    const ledLabel = model.board.labels.led;
    const hasParts = model.shownCircuit.parts.length > 0;
    const placed = parts.flatMap((part): PlacedPart[] => {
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
  }, [model, picture, pictureBox, simulation, parts]);
  return <SimulationBar parts={parts} simulation={simulation} strings={model.strings} onStop={() => model.flows.stopSimulation()} />;
}
