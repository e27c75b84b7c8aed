// The board's serial line into the workspace: what the host hears after an upload, or what the
// simulated board sends, goes into the Serial and Plot views' feed, and once the line is open the
// Serial view comes up.
import { type SerialEvent, toolchain } from '../ports/toolchain';
import type { WorkspaceModel } from '../workspace/model';

/** Follows the board's serial line; gives the function that stops following. */
export function followSerialOutput(model: WorkspaceModel): () => void {
  return toolchain().watchSerial((event) => showSerialEvent(model, event));
}

/** One event of a board's serial line, real or simulated, in the views. */
export function showSerialEvent(model: WorkspaceModel, event: SerialEvent): void {
  switch (event.kind) {
    case 'opened':
      model.serial.opened(event.port, event.speed);
      model.set({ serialShown: true, outputView: 'serial' });
      return;
    case 'lines':
      model.serial.linesArrived(event.lines, event.missed);
      return;
    case 'ended':
      model.serial.ended(event.reason, event.detail);
      // A port that could not be opened says why in the Serial view; the console stays shown.
      if (!model.state.serialShown) model.set({ serialShown: true });
      return;
  }
}
