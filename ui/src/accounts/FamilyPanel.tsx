import { useState } from 'preact/hooks';
import { addChild, type ChildRecord, type FamilyRecord, removeChild, setChildPin } from './cloud';
import { Field, FormMessage } from './Field';
import { useAuthText } from './text';
import { useFormSubmit } from './useFormSubmit';

interface FamilyPanelProps {
  family: FamilyRecord;
  kids: ChildRecord[];
  onChanged: () => Promise<void>;
}

/** The family code to give the kids, the kid list, and the form that adds a kid with a PIN. */
export function FamilyPanel({ family, kids, onChanged }: FamilyPanelProps) {
  const t = useAuthText();
  const [name, setName] = useState('');
  const [pin, setPin] = useState('');
  const { busy, message, onSubmit } = useFormSubmit(async () => {
    const childId = await addChild(family.id, name.trim());
    try {
      await setChildPin(childId, pin.trim());
    } catch (error) {
      // A kid without a PIN could never sign in, and would block adding them again by name.
      await removeChild(childId).catch(() => {});
      throw error;
    }
    setName('');
    setPin('');
    await onChanged();
    return '';
  });

  return (
    <>
      <div class="fam-code">
        <div class="auth-sub">{t.familyCode}</div>
        <strong>{family.family_code}</strong>
        <div class="auth-sub">{t.kidsLogIn}</div>
      </div>
      {kids.length === 0 ? (
        <p class="auth-note">{t.noKids}</p>
      ) : (
        <ul class="kid-list">
          {kids.map((kid) => (
            <li key={kid.id} class="kid-row">
              <span class="kid-dot">🧒</span>
              <span class="kid-name">{kid.name}</span>
            </li>
          ))}
        </ul>
      )}
      <form class="auth-form fam-add" onSubmit={onSubmit}>
        <div class="auth-subhead">{t.addKidHeading}</div>
        <Field label={t.name} value={name} onValue={setName} placeholder="Halden" autocomplete="off" />
        <Field
          label={t.pinRule}
          value={pin}
          onValue={setPin}
          type="password"
          inputMode="numeric"
          placeholder="••••••"
          autocomplete="new-password"
        />
        <button type="submit" class="auth-primary" disabled={busy || !name || pin.length < 6}>
          {busy ? '…' : t.addKid}
        </button>
        <FormMessage text={message} />
      </form>
    </>
  );
}
