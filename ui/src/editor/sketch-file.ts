// Copying the sketch and saving it as an .ino file (native save dialog in the desktop app, a
// download in the web preview).
import { hostInfo, invoke, saveDialog } from '../host/bridge';
import type { WorkspaceModel } from '../workspace/model';

const COPIED_SHOWN_MS = 1600;

/** A file name from a course name or lesson title, safe on every file system. */
export function sketchFileName(title: string): string {
  const name = title.replace(/[\\/:*?"<>|]+/g, '_').trim();
  return `${name || 'sketch'}.ino`;
}

/** True when the file was written or the download started; false when the child cancelled. */
export async function saveSketchFile(fileName: string, text: string): Promise<boolean> {
  if (hostInfo()) {
    const path = await saveDialog({
      defaultPath: fileName,
      filters: [{ name: 'Arduino sketch', extensions: ['ino'] }],
    });
    if (path === null) return false;
    // The host writes to the file just chosen in its dialog; the page never names a path.
    await invoke('save_text_file', { content: text });
    return true;
  }
  const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.click();
  // Released after the browser has taken the download over.
  setTimeout(() => URL.revokeObjectURL(url), 1000);
  return true;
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
    await saveSketchFile(sketchFileName(model.panelTitle), model.state.code);
  } catch {
    model.appendBubble({ role: 'system', text: model.strings.saveFailed });
  }
}
