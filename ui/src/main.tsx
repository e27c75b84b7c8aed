// Start-up: detect the desktop host, install each port's adapter (the desktop host's, else the web
// preview's) in their fixed order, then show the gate; the offline checks load once it is drawn.
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { AuthGate } from './accounts/AuthGate';
import { accountsEnabled } from './accounts/config';
import { loadCore, loadHelp, noHelp } from './core';
import { desktopHost } from './host/desktop';
import { setAIGateway } from './ports/ai-gateway';
import { setAppWindow, webPreviewAppWindow } from './ports/app-window';
import { setDbClient } from './ports/db-client';
import { setToolchainAdapter, webPreviewToolchain } from './ports/toolchain';
import { setUpdaterAdapter, webPreviewUpdater } from './ports/updater';
import { RunFlow } from './run/run-flow';
import {
  LocalStorageAdapter,
  loadAiSettings,
  protectStoredKey,
  setKeyProtector,
  setStorageAdapter,
  WebKeyProtector,
} from './store';
import { TutorConversation } from './tutor/conversation';
import { RelayChatGateway } from './tutor/relay-gateway';
import { UpdateFlow } from './update/update-flow';
import './styles/page.css';
import { WorkspaceModel } from './workspace/model';
import { Workspace } from './workspace/Workspace';

// The desktop host names the relay it was built with; the web preview uses the page build's
// setting, by default the local relay (`npm --prefix relay start`).
const webPreviewRelayUrl =
  (import.meta.env.VITE_VOLTWISE_RELAY_URL as string | undefined) ?? 'http://127.0.0.1:8787';

async function start(): Promise<void> {
  const desktop = desktopHost();
  setStorageAdapter(new LocalStorageAdapter());
  setKeyProtector(desktop?.keyProtector ?? new WebKeyProtector());
  // A key kept in clear by an earlier version is protected now; should that fail, it stays as it
  // was (still usable) and is tried again at the next start.
  protectStoredKey().catch(() => undefined);
  // The learner's own key is revealed for each turn, read afresh from the store.
  setAIGateway(new RelayChatGateway(desktop?.relayUrl ?? webPreviewRelayUrl, loadAiSettings));
  setToolchainAdapter(desktop?.toolchain ?? webPreviewToolchain);
  setUpdaterAdapter(desktop?.updater ?? webPreviewUpdater);
  setAppWindow(desktop?.appWindow ?? webPreviewAppWindow);
  if (accountsEnabled) setDbClient((await import('./accounts/cloud-client')).createCloudClient());

  const core = await loadCore();
  // The offline checks are not needed to draw: their module is fetched once the first screen is
  // on the screen, and the hints show when it has loaded.
  const help = afterFirstPaint()
    .then(loadHelp)
    .catch((error: unknown) => {
      console.error('The offline checks could not load:', error);
      return noHelp;
    });
  // The workspace is made when the gate first shows it, not before, and lives as long as the gate
  // shows it (with accounts, one kid's session).
  function LazyWorkspace() {
    const [model] = useState(() => {
      const made = new WorkspaceModel(core, help);
      made.installFlows(new RunFlow(made).flows());
      made.installFlows(new UpdateFlow(made).flows());
      made.installFlows(new TutorConversation(made).flows());
      return made;
    });
    // The development server lets the browser console (and the screenshot script) reach the state.
    if (import.meta.env.DEV) Object.assign(globalThis, { voltwiseWorkspace: model });
    return <Workspace model={model} />;
  }
  render(
    <AuthGate>
      <LazyWorkspace />
    </AuthGate>,
    document.getElementById('root')!,
  );
}

/**
 * Resolves once the page has drawn what it holds now: after the next frame, or after a second
 * should no frame come (a window that is not shown draws none).
 */
function afterFirstPaint(): Promise<void> {
  return new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve));
    setTimeout(resolve, 1000);
  });
}

start().catch((error: unknown) => {
  // Only a broken build gets here (the core module is part of the page); say so where it is seen.
  console.error('Voltwise could not start:', error);
});
