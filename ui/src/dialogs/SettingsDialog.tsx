import { useEffect, useState } from 'preact/hooks';
import type { Lang } from '../core';
import { clearAiSettings, loadAiChoice, saveAiChoice, saveAiSettings } from '../store';
import { uiStrings } from '../strings';
import { aiProviders } from '../tutor/ai-providers';
import { Modal } from './Modal';

interface SettingsDialogProps {
  lang: Lang;
  /** Whether updates can be checked here (not in the web preview). */
  canCheckUpdates: boolean;
  /** Closes the dialog; a message goes into the chat. */
  onClose: (message?: string) => void;
  onCheckUpdate: () => void;
}

// The usual start of each provider's keys, as a hint in the empty key box.
const KEY_HINTS: Record<string, string> = {
  anthropic: 'sk-ant-…',
  openai: 'sk-…',
  google: 'AIza…',
  groq: 'gsk_…',
  xai: 'xai-…',
  deepseek: 'sk-…',
};

function defaultModel(providerId: string): string {
  return aiProviders.find((p) => p.id === providerId)?.defaultModel ?? '';
}

/**
 * Lets the learner use their own AI provider, model and key instead of the built-in AI. A saved key
 * is only shown as saved: it is never put back into the page, it can be replaced or removed.
 */
export function SettingsDialog({ lang, canCheckUpdates, onClose, onCheckUpdate }: SettingsDialogProps) {
  const s = uiStrings[lang];
  const [provider, setProvider] = useState(aiProviders[0].id);
  const [model, setModel] = useState(aiProviders[0].defaultModel);
  const [keySaved, setKeySaved] = useState(false);
  const [newKey, setNewKey] = useState('');
  const [failed, setFailed] = useState(false);
  // Whether a key is saved is known once it was found usable; Save waits until then.
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let open = true;
    void loadAiChoice().then((stored) => {
      if (!open) return;
      if (stored) {
        setProvider(stored.provider);
        setModel(stored.model);
        setKeySaved(true);
      }
      setReady(true);
    });
    return () => {
      open = false;
    };
  }, []);

  const save = async () => {
    const typedKey = newKey.trim();
    // A record without a model would read as no settings at all, so the provider's default stands in.
    const choice = { provider, model: model.trim() || defaultModel(provider) };
    setReady(false);
    try {
      if (typedKey !== '') await saveAiSettings({ ...choice, key: typedKey });
      else if (keySaved) saveAiChoice(choice);
      else await clearAiSettings();
    } catch {
      // Nothing was stored (the key could not be protected, or the store refused): say so, stay.
      setFailed(true);
      setReady(true);
      return;
    }
    onClose(typedKey !== '' || keySaved ? s.setSaved : s.setCleared);
  };

  return (
    <Modal onCancel={() => onClose()}>
      <h2>{s.setKey}</h2>
      <label>
        <span>{s.setProvider}</span>
        <select
          value={provider}
          onChange={(e) => {
            setProvider(e.currentTarget.value);
            setModel(defaultModel(e.currentTarget.value));
          }}
        >
          {aiProviders.map((p) => (
            <option key={p.id} value={p.id}>
              {p.label}
            </option>
          ))}
        </select>
      </label>
      <label>
        <span>{s.setModel}</span>
        <input type="text" value={model} onInput={(e) => setModel(e.currentTarget.value)} />
      </label>
      <label>
        <span>{s.setApiKey}</span>
        <input
          type="password"
          autoComplete="off"
          placeholder={keySaved ? s.setKeyReplace : (KEY_HINTS[provider] ?? '…')}
          value={newKey}
          onInput={(e) => setNewKey(e.currentTarget.value)}
        />
      </label>
      {keySaved ? (
        <div class="key-saved">
          <span role="status" aria-label={s.setKeySaved}>
            <span aria-hidden="true">••••••••</span> {s.setKeySaved}
          </span>
          <button type="button" class="btn-ghost" onClick={() => setKeySaved(false)}>
            {s.setKeyRemove}
          </button>
        </div>
      ) : (
        <p class="modal-hint">{s.setHint}</p>
      )}
      {failed && <p class="modal-hint modal-error">{s.setSaveFailed}</p>}
      {canCheckUpdates && (
        <>
          <div class="load-section">{s.updateSection}</div>
          <button type="button" class="btn-ghost update-check" onClick={onCheckUpdate}>
            {`🔄 ${s.checkUpdate}`}
          </button>
        </>
      )}
      <div class="modal-btns">
        <button type="button" class="btn-ghost" onClick={() => onClose()}>
          {s.setCancel}
        </button>
        <button type="button" class="btn-run" disabled={!ready} onClick={() => void save()}>
          {s.setSave}
        </button>
      </div>
    </Modal>
  );
}
