// The desktop window: the native save dialog, and the host's hook when the window closes.
import type { AppWindowPort } from '../ports/app-window';
import { invoke, onHostClosing } from './bridge';

export const hostAppWindow: AppWindowPort = {
  async saveTextFile(fileName, text, type) {
    const path = await invoke<string | null>('save_dialog', { defaultPath: fileName, filters: [type] });
    if (path === null) return;
    // The host writes to the file just chosen in its dialog; the page never names a path.
    await invoke('save_text_file', { content: text });
  },
  // WebKit gives the page no `pagehide` when the app ends; the host calls this hook instead.
  onClosing: onHostClosing,
};
