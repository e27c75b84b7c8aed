import { useState } from 'preact/hooks';
import { childLogin } from './cloud';
import { childLoginUrl, cloudAnonKey } from './config';
import { Field, FormMessage } from './Field';
import { useAuthText } from './text';
import { staysBusy, useFormSubmit } from './useFormSubmit';

/** Family code, name and PIN. Every failure shows the same message, whatever the service said. */
export function KidSignInForm() {
  const t = useAuthText();
  const [code, setCode] = useState('');
  const [name, setName] = useState('');
  const [pin, setPin] = useState('');
  const { busy, message, onSubmit } = useFormSubmit(
    async () => {
      const body = { family_code: code.trim().toUpperCase(), child_name: name.trim(), pin: pin.trim() };
      await childLogin(childLoginUrl, cloudAnonKey, body);
      // The sign-in change moves the gate on; the button says "Logging in…" until then.
      return staysBusy;
    },
    () => t.kidFailed,
  );

  return (
    <form class="auth-form" onSubmit={onSubmit}>
      <Field
        label={t.familyCode}
        value={code}
        onValue={setCode}
        class="auth-code-input"
        placeholder="ABC123"
        autocapitalize="characters"
        autocomplete="off"
        spellcheck={false}
      />
      <Field label={t.yourName} value={name} onValue={setName} placeholder="Halden" autocomplete="off" />
      <Field
        label={t.pin}
        value={pin}
        onValue={setPin}
        type="password"
        inputMode="numeric"
        placeholder="••••••"
        autocomplete="off"
      />
      <button type="submit" class="auth-primary" disabled={busy || !code || !name || !pin}>
        {busy ? t.loggingIn : t.letsGo}
      </button>
      <FormMessage text={message} />
    </form>
  );
}
