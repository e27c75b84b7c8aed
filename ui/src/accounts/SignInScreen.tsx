import { useState } from 'preact/hooks';
import { KidSignInForm } from './KidSignInForm';
import { ParentSignInForm } from './ParentSignInForm';
import { useAuthText } from './text';

/** The card for whoever is not signed in: a kid's form first, a parent's on the other tab. */
export function SignInScreen() {
  const t = useAuthText();
  const [tab, setTab] = useState<'kid' | 'parent'>('kid');
  return (
    <div class="auth-screen">
      <div class="auth-card">
        <div class="auth-logo">🤖</div>
        <div class="auth-title">Voltwise</div>
        <div class="auth-tabs" role="tablist">
          {(['kid', 'parent'] as const).map((which) => (
            <button
              key={which}
              type="button"
              role="tab"
              aria-selected={tab === which}
              class={tab === which ? 'on' : ''}
              onClick={() => setTab(which)}
            >
              {which === 'kid' ? t.kidTab : t.parentTab}
            </button>
          ))}
        </div>
        {tab === 'kid' ? <KidSignInForm /> : <ParentSignInForm />}
      </div>
    </div>
  );
}
