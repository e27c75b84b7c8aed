import { runHint } from '../strings';
import { ChatMessages } from './ChatMessages';
import type { ScreenProps } from './use-model-state';

/** The left column: header, status bars, the conversation, quick actions and the input box. */
export function ChatColumn({ model, state }: ScreenProps) {
  const s = model.strings;
  const locked = state.tutorBusy || state.runInProgress;
  return (
    <aside class="chat">
      <header class="chat-head">
        <div class="logo">🤖</div>
        <div class="chat-id">
          <div class="chat-title">Voltwise</div>
          <div class="chat-sub">
            {state.childProfile && <span>{s.sub(state.childProfile.name)} </span>}
            <select
              class="board-sel"
              title="Board"
              value={state.boardId}
              onChange={(e) => model.switchBoard(e.currentTarget.value)}
            >
              {model.core.boardProfiles.map((b) => (
                <option key={b.id} value={b.id}>
                  {b.name}
                </option>
              ))}
            </select>
          </div>
        </div>
        <button
          type="button"
          class="icon-btn"
          title={s.setKey}
          onClick={() => model.set({ settingsOpen: true })}
        >
          ⚙
        </button>
        <div class="lang-switch">
          {(['en', 'zh'] as const).map((lang) => (
            <button
              key={lang}
              type="button"
              class={state.lang === lang ? 'active' : undefined}
              onClick={() => model.switchLanguage(lang)}
            >
              {lang === 'en' ? 'EN' : '中'}
            </button>
          ))}
        </div>
      </header>

      {state.updateOffer && (
        <div class="update-bar">
          <span class="update-text">{s.updateAvailable(state.updateOffer.version)}</span>
          <button
            type="button"
            class="update-btn"
            disabled={state.updateInProgress}
            onClick={() => model.flows.applyUpdate()}
          >
            {state.updateInProgress ? s.updating : s.updateNow}
          </button>
        </div>
      )}

      {state.pendingConfirm && (
        <div class="confirm-bar">
          <span>{state.pendingConfirm.kind === 'run' ? s.confirmRun : s.confirmClear}</span>
          <div class="confirm-btns">
            <button type="button" class="confirm-no" onClick={() => model.flows.answerConfirmation(false)}>
              {s.confirmNo}
            </button>
            <button type="button" class="confirm-yes" onClick={() => model.flows.answerConfirmation(true)}>
              {s.confirmYes}
            </button>
          </div>
        </div>
      )}

      {state.runInProgress && (
        <div class="run-bar">
          <span class="run-spin">⏳</span>
          <span class="run-hint">{runHint(s, state.elapsedSeconds)}</span>
          <span class="run-elapsed">{`${state.elapsedSeconds}s`}</span>
        </div>
      )}

      <ChatMessages model={model} state={state} />

      <div class="quick-actions">
        {s.quickActions.map((action) => (
          <button
            key={action.icon}
            type="button"
            class="quick-action"
            title={action.prompt}
            disabled={locked}
            onClick={() => model.flows.sendTurn(action.prompt, `${action.icon} ${action.label}`)}
          >
            <span class="qa-icon">{action.icon}</span>
            <span class="qa-label">{action.label}</span>
          </button>
        ))}
      </div>

      <form
        class="chat-input"
        onSubmit={(e) => {
          e.preventDefault();
          model.flows.submitChatInput();
        }}
      >
        <input
          type="text"
          placeholder={s.inputPlaceholder}
          value={state.inputText}
          onInput={(e) => model.set({ inputText: e.currentTarget.value })}
        />
        <button type="submit" disabled={locked || state.inputText.trim() === ''}>
          ➤
        </button>
      </form>
    </aside>
  );
}
