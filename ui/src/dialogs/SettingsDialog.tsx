import { useEffect, useState } from 'preact/hooks';
import type { Lang } from '../core';
import { clearAiSettings, loadAiSettings, saveAiSettings } from '../store';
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

/** Lets the learner use their own AI provider, model and key instead of the built-in AI. */
export function SettingsDialog({ lang, canCheckUpdates, onClose, onCheckUpdate }: SettingsDialogProps) {
  const s = uiStrings[lang];
  const [provider, setProvider] = useState(aiProviders[0].id);
  const [model, setModel] = useState(aiProviders[0].defaultModel);
  const [key, setKey] = useState('');
  // The stored key may have to be revealed first; Save waits until the stored values are shown.
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let open = true;
    void loadAiSettings().then((stored) => {
      if (!open) return;
      if (stored) {
        setProvider(stored.provider);
        setModel(stored.model);
        setKey(stored.key);
      }
      setReady(true);
    });
    return () => {
      open = false;
    };
  }, []);

  const save = async () => {
    const trimmedKey = key.trim();
    if (trimmedKey === '') {
      clearAiSettings();
      onClose(s.setCleared);
      return;
    }
    // A record without a model would read as no settings at all, so the provider's default stands in.
    const trimmedModel = model.trim() || defaultModel(provider);
    setReady(false);
    try {
      await saveAiSettings({ provider, model: trimmedModel, key: trimmedKey });
    } catch {
      setReady(true); // the key could not be protected: nothing was stored, the dialog stays open
      return;
    }
    onClose(s.setSaved);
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
          placeholder={KEY_HINTS[provider] ?? '…'}
          value={key}
          onInput={(e) => setKey(e.currentTarget.value)}
        />
      </label>
      <p class="modal-hint">{s.setHint}</p>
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
