import { useState } from 'preact/hooks';
import { createFamily, generateFamilyCode } from './cloud';
import { Field, FormMessage, messageOf } from './Field';
import { useAuthText } from './text';

/** Creates the parent's family with a fresh family code; an empty name gives the default name. */
export function CreateFamilyForm({ onCreated }: { onCreated: () => Promise<void> }) {
  const t = useAuthText();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');

  const submit = async (event: Event) => {
    event.preventDefault();
    setBusy(true);
    setMessage('');
    try {
      await createFamily(name.trim() || t.defaultFamilyName, generateFamilyCode());
      // Busy stays on: the reloaded screen replaces this form.
      await onCreated();
    } catch (error) {
      setMessage(messageOf(error));
      setBusy(false);
    }
  };

  return (
    <form class="auth-form" onSubmit={(event) => void submit(event)}>
      <p class="auth-note">{t.createNote}</p>
      <Field label={t.familyName} value={name} onValue={setName} placeholder={t.familyNamePlaceholder} />
      <button type="submit" class="auth-primary" disabled={busy}>
        {busy ? '…' : t.createFamily}
      </button>
      <FormMessage text={message} />
    </form>
  );
}
