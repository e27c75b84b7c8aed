import type { ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import './auth.css';
import { getSessionInfo, onSessionChange, type SessionInfo } from './cloud';
import { accountsEnabled } from './config';
import { ParentFamilyScreen } from './ParentFamilyScreen';
import { SignInScreen } from './SignInScreen';
import { SplashScreen } from './SplashScreen';
import { loadLanguage } from '../store';
import { authStrings } from './strings';
import { AuthText } from './text';

/**
 * Shows its content (the workspace) only to a signed-in kid. With accounts disabled that is
 * everyone, at once; otherwise a parent gets the family screen and nobody signed in the sign-in card.
 */
export function AuthGate({ children }: { children: ComponentChildren }) {
  return accountsEnabled ? <CloudGate>{children}</CloudGate> : <>{children}</>;
}

function CloudGate({ children }: { children: ComponentChildren }) {
  // `authLang`: the language stored when the page loaded, read once ("zh", or else "en").
  const [texts] = useState(() => authStrings[loadLanguage()]);
  const [loading, setLoading] = useState(true);
  const [session, setSession] = useState<SessionInfo | null>(null);
  // Readings can overlap; only the latest one is shown, and none once the gate is gone.
  const latest = useRef(0);

  useEffect(() => {
    const read = () => {
      const reading = ++latest.current;
      getSessionInfo().then(
        (answer) => {
          if (reading !== latest.current) return;
          setSession(answer);
          setLoading(false);
        },
        // Without a readable session the gate stays where it is (the splash at start).
        (error: unknown) => console.warn('Voltwise could not read the sign-in:', error),
      );
    };
    read();
    const unsubscribe = onSessionChange(read);
    return () => {
      latest.current = -1;
      unsubscribe();
    };
  }, []);

  let screen: ComponentChildren;
  if (loading) screen = <SplashScreen />;
  else if (session?.role === 'child') screen = children;
  else if (session) screen = <ParentFamilyScreen key={session.userId} email={session.email} />;
  else screen = <SignInScreen />;
  return <AuthText.Provider value={texts}>{screen}</AuthText.Provider>;
}
