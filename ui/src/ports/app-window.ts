// AppWindowPort: what the page needs from the window it is shown in, beyond the web page itself:
// saving a file where the learner chooses, and word that the window is closing.
import { portSlot } from './slot';

/** A kind of file as a save dialog offers it. */
export interface FileType {
  name: string;
  extensions: string[];
}

export interface AppWindowPort {
  /**
   * Saves `text` as a file of `type`, suggesting `fileName`; resolves once it is saved or the
   * learner cancelled, rejects when it could not be saved.
   */
  saveTextFile(fileName: string, text: string, type: FileType): Promise<void>;
  /** Runs `handler` when the window closes; gives the function that stops it. */
  onClosing(handler: () => void): () => void;
}

/**
 * The web preview's browser tab: a file is saved as a download under the suggested name; its
 * closing is the page's own `pagehide`, which the workspace watches anyway.
 */
export const webPreviewAppWindow: AppWindowPort = {
  saveTextFile(fileName, text) {
    const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = fileName;
    link.click();
    // Released after the browser has taken the download over.
    setTimeout(() => URL.revokeObjectURL(url), 1000);
    return Promise.resolve();
  },
  onClosing: () => () => undefined,
};

const slot = portSlot<AppWindowPort>('AppWindowPort', 'setAppWindow');
export const setAppWindow = slot.set;
export const appWindow = slot.get;
