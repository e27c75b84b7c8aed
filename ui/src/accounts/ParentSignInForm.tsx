import { useState } from 'preact/hooks';
import { cloudSignIn, cloudSignUp } from './cloud';
import { Field, FormMessage } from './Field';
import { useAuthText } from './text';
import { staysBusy, useFormSubmit } from './useFormSubmit';

/** E-mail and password, to sign in or (in create mode) to create a parent account. */
export function ParentSignInForm() {
  const t = useAuthText();
  const [mode, setMode] = useState<'signIn' | 'create'>('signIn');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const { busy, message, setMessage, onSubmit } = useFormSubmit(async () => {
    const result = await (mode === 'signIn' ? cloudSignIn : cloudSignUp)(email.trim(), password);
    if (!result.ok) return result.error;
    // A sign-in that worked waits here until the sign-in change moves the gate on.
    return mode === 'create' ? t.signedUp : staysBusy;
  });

  const switchMode = () => {
    setMode(mode === 'signIn' ? 'create' : 'signIn');
    setMessage('');
  };

  return (
    <form class="auth-form" onSubmit={onSubmit}>
      <Field
        label={t.email}
        value={email}
        onValue={setEmail}
        type="email"
        placeholder="parent@example.com"
        autocomplete="email"
      />
      <Field
        label={t.password}
        value={password}
        onValue={setPassword}
        type="password"
        placeholder="••••••••"
        autocomplete={mode === 'signIn' ? 'current-password' : 'new-password'}
      />
      <button type="submit" class="auth-primary" disabled={busy || !email || !password}>
        {busy ? '…' : mode === 'signIn' ? t.signIn : t.createAccount}
      </button>
      <button type="button" class="auth-link" onClick={switchMode}>
        {mode === 'signIn' ? t.toCreate : t.toSignIn}
      </button>
      <FormMessage text={message} />
    </form>
  );
}
