import { useEffect } from 'preact/hooks';
import { LoadDialog } from '../dialogs/LoadDialog';
import { SettingsDialog } from '../dialogs/SettingsDialog';
import { toolchain } from '../ports/toolchain';
import { updater } from '../ports/updater';
import { followSerialOutput } from '../run/serial-flow';
import { ChatColumn } from './ChatColumn';
import { CircuitPanel } from './CircuitPanel';
import { CodePanel } from './CodePanel';
import type { WorkspaceModel } from './model';
import { watchPage } from './page-watch';
import { useModelState } from './use-model-state';

/** The application's one screen: the chat on the left, the circuit or the code on the right. */
export function Workspace({ model }: { model: WorkspaceModel }) {
  const state = useModelState(model);
  const s = model.strings;

  useEffect(() => {
    if (toolchain().available) model.flows.refreshPorts(false);
    model.flows.checkForUpdates(false);
  }, [model]);

  useEffect(() => watchPage(model), [model]);
  useEffect(() => followSerialOutput(model), [model]);

  return (
    <div class="app">
      <ChatColumn model={model} state={state} />
      <main class="right">
        <div class="tab-bar">
          <button
            type="button"
            class={state.tab === 'circuit' ? 'tab-btn active' : 'tab-btn'}
            onClick={() => model.set({ tab: 'circuit' })}
          >
            {`🔌 ${s.circuit}`}
          </button>
          <button
            type="button"
            class={state.tab === 'code' ? 'tab-btn active' : 'tab-btn'}
            onClick={() => model.set({ tab: 'code' })}
          >
            {`💻 ${s.code}`}
          </button>
        </div>
        {state.tab === 'circuit' ? (
          <CircuitPanel model={model} state={state} />
        ) : (
          <CodePanel model={model} state={state} />
        )}
      </main>
      {state.settingsOpen && (
        <SettingsDialog
          lang={state.lang}
          canCheckUpdates={updater().available}
          onClose={(message) => model.settingsClosed(message)}
          onCheckUpdate={() => {
            model.settingsClosed();
            model.flows.checkForUpdates(true);
          }}
        />
      )}
      {state.loadOpen && (
        <LoadDialog
          lang={state.lang}
          lessons={model.lessons}
          lessonIdx={state.lessonIdx}
          onPickLesson={(index) => model.pickLesson(index)}
          onPickCourse={(course) => model.pickCourse(course)}
          onDeleted={(id) => model.courseDeleted(id)}
          onClose={() => model.set({ loadOpen: false })}
        />
      )}
    </div>
  );
}
