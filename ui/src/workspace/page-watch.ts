// What the workspace listens to outside itself while it is shown: the page going away or out of
// sight (an edit still waiting for its pause is written then), and the store refusing a write.
import { appWindow } from '../ports/app-window';
import { onWriteRefused } from '../store';
import type { WorkspaceModel } from './model';

/** The parts of the browser page watched; tests pass stand-ins. */
export interface WatchedPage {
  window: EventTarget;
  document: EventTarget & { readonly visibilityState: DocumentVisibilityState };
}

/** Starts watching; gives the function that stops it, which also writes a waiting edit. */
export function watchPage(
  model: WorkspaceModel,
  page: WatchedPage = { window: globalThis, document },
): () => void {
  const flush = () => model.flushCourseSave();
  // A hidden page may be ended without any further event (a phone, a killed tab), so it counts as
  // leaving; WebKit gives the desktop page no `pagehide` when the app ends, the window's closing does.
  const flushWhenHidden = () => {
    if (page.document.visibilityState === 'hidden') flush();
  };
  page.window.addEventListener('pagehide', flush);
  page.document.addEventListener('visibilitychange', flushWhenHidden);
  const stopOnClose = appWindow().onClosing(flush);
  const stopRefusals = onWriteRefused(() => model.storeWriteRefused());
  return () => {
    page.window.removeEventListener('pagehide', flush);
    page.document.removeEventListener('visibilitychange', flushWhenHidden);
    stopOnClose();
    flush();
    stopRefusals();
  };
}
