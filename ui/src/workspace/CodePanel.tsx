import { CodeEditor } from '../editor/CodeEditor';
import { toolchain } from '../ports/toolchain';
import { SIMULATED_BOARD } from '../run/run-flow';
import { RunOutput } from './RunOutput';
import { copyCode, saveSketch } from './sketch-file';
import type { ScreenProps } from './use-model-state';

export function CodePanel({ model, state }: ScreenProps) {
  const s = model.strings;
  const canReachBoards = toolchain().available;
  const pinHints = model.pinHints;
  return (
    <section class="panel code">
      <div class="panel-head">
        <div class="panel-sub">{model.panelTitle}</div>
        <div class="panel-head-tools">
          <button type="button" class="load-btn" title={s.copy} onClick={() => void copyCode(model)}>
            {state.copiedShown ? `✓ ${s.copied}` : `📋 ${s.copy}`}
          </button>
          <button type="button" class="load-btn" title={s.saveAs} onClick={() => void saveSketch(model)}>
            {`💾 ${s.saveAs}`}
          </button>
        </div>
      </div>
      <div class="editor-wrap">
        <CodeEditor value={state.code} onChange={(code) => model.set({ code })} />
      </div>
      {pinHints.length > 0 && (
        <ul class="pin-hints" aria-label={s.pinHintsLabel}>
          {pinHints.map((hint) => (
            <li key={`${hint.kind}:${hint.line ?? 0}:${hint.text}`}>{`💡 ${hint.text}`}</li>
          ))}
        </ul>
      )}
      <div class="toolbar">
        <select
          class="port-sel"
          title="Port"
          value={state.selectedPort}
          onChange={(e) => model.set({ selectedPort: e.currentTarget.value })}
        >
          {state.ports.length === 0 && (
            <option value="" disabled={canReachBoards}>
              {canReachBoards ? s.portNone : s.portInsert}
            </option>
          )}
          {state.ports.map((port) => (
            <option key={port.address} value={port.address}>
              {port.label}
            </option>
          ))}
          {canReachBoards && <option value={SIMULATED_BOARD}>{s.portSimulated}</option>}
        </select>
        {canReachBoards && (
          <button
            type="button"
            class="btn-ghost"
            title={s.refresh}
            onClick={() => model.flows.refreshPorts(true)}
          >
            ↻
          </button>
        )}
        <span class="fqbn">{model.board.fqbn}</span>
        {state.simulation ? (
          <button type="button" class="btn-run btn-stop" onClick={() => model.flows.stopSimulation()}>
            {s.simulatorStop}
          </button>
        ) : (
          <button
            type="button"
            class="btn-run"
            disabled={state.runInProgress || state.tutorBusy}
            onClick={() => model.flows.runCurrentSketch()}
          >
            {state.runInProgress ? s.running : s.run}
          </button>
        )}
      </div>
      {state.consoleHelp !== '' && <div class="console-help">{`💡 ${state.consoleHelp}`}</div>}
      <RunOutput model={model} state={state} />
    </section>
  );
}
