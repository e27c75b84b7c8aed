import { useState } from 'preact/hooks';
import { cloudSignIn, cloudSignUp } from './cloud';
import { Field, FormMessage } from './Field';
import { useAuthText } from './text';

/** E-mail and password, to sign in or (in create mode) to create a parent account. */
export function ParentSignInForm() {
  const t = useAuthText();
  const [mode, setMode] = useState<'signIn' | 'create'>('signIn');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');

  const submit = async (event: Event) => {
    event.preventDefault();
    setBusy(true);
    setMessage('');
    const result = await (mode === 'signIn' ? cloudSignIn : cloudSignUp)(email.trim(), password);
    if (!result.ok) setMessage(result.error);
    else if (mode === 'create') setMessage(t.signedUp);
    // A sign-in that worked waits here until the sign-in change moves the gate on.
    else return;
    setBusy(false);
  };

  const switchMode = () => {
    setMode(mode === 'signIn' ? 'create' : 'signIn');
    setMessage('');
  };

  return (
    <form class="auth-form" onSubmit={(event) => void submit(event)}>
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
