// Copying the sketch and saving it as an .ino file (through the app window: the native save dialog
// in the desktop app, a download in the web preview).
import { appWindow, type FileType } from '../ports/app-window';
import type { WorkspaceModel } from './model';

const COPIED_SHOWN_MS = 1600;
const SKETCH_FILE: FileType = { name: 'Arduino sketch', extensions: ['ino'] };

/** A file name from a course name or lesson title, safe on every file system. */
export function sketchFileName(title: string): string {
  const name = title.replace(/[\\/:*?"<>|]+/g, '_').trim();
  return `${name || 'sketch'}.ino`;
}

let copiedTimer: ReturnType<typeof setTimeout> | undefined;

export async function copyCode(model: WorkspaceModel): Promise<void> {
  try {
    await navigator.clipboard.writeText(model.state.code);
  } catch {
    model.appendBubble({ role: 'system', text: model.strings.copyFailed });
    return;
  }
  model.set({ copiedShown: true });
  clearTimeout(copiedTimer);
  copiedTimer = setTimeout(() => model.set({ copiedShown: false }), COPIED_SHOWN_MS);
}

export async function saveSketch(model: WorkspaceModel): Promise<void> {
  try {
    await appWindow().saveTextFile(sketchFileName(model.panelTitle), model.state.code, SKETCH_FILE);
  } catch {
    model.appendBubble({ role: 'system', text: model.strings.saveFailed });
  }
}
