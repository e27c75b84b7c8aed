import { useState } from 'preact/hooks';
import { createFamily, generateFamilyCode } from './cloud';
import { Field, FormMessage } from './Field';
import { useAuthText } from './text';
import { staysBusy, useFormSubmit } from './useFormSubmit';

/** Creates the parent's family with a fresh family code; an empty name gives the default name. */
export function CreateFamilyForm({ onCreated }: { onCreated: () => Promise<void> }) {
  const t = useAuthText();
  const [name, setName] = useState('');
  const { busy, message, onSubmit } = useFormSubmit(async () => {
    await createFamily(name.trim() || t.defaultFamilyName, generateFamilyCode());
    await onCreated();
    return staysBusy; // the reloaded screen replaces this form
  });

  return (
    <form class="auth-form" onSubmit={onSubmit}>
      <p class="auth-note">{t.createNote}</p>
      <Field label={t.familyName} value={name} onValue={setName} placeholder={t.familyNamePlaceholder} />
      <button type="submit" class="auth-primary" disabled={busy}>
        {busy ? '…' : t.createFamily}
      </button>
      <FormMessage text={message} />
    </form>
  );
}
