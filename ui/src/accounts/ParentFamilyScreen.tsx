import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { type ChildRecord, cloudSignOut, type FamilyRecord, getFamily, listChildren } from './cloud';
import { CreateFamilyForm } from './CreateFamilyForm';
import { FamilyPanel } from './FamilyPanel';
import { SplashScreen } from './SplashScreen';
import { useAuthText } from './text';

interface FamilyState {
  family: FamilyRecord | null;
  kids: ChildRecord[];
}

/** A signed-in parent's screen: create the family, then see its code and add kids. */
export function ParentFamilyScreen({ email }: { email: string | null }) {
  const t = useAuthText();
  const [state, setState] = useState<FamilyState | null>(null);
  // Only the latest reading is shown, and none after the screen went away.
  const latest = useRef(0);

  const reload = useCallback(async () => {
    const reading = ++latest.current;
    const family = await getFamily();
    const kids = family ? await listChildren() : [];
    if (reading === latest.current) setState({ family, kids });
  }, []);

  useEffect(() => {
    void reload();
    return () => {
      latest.current = -1;
    };
  }, [reload]);

  if (!state) return <SplashScreen />;
  return (
    <div class="auth-screen">
      <div class="auth-card auth-wide">
        <div class="auth-head">
          <div>
            <div class="auth-title">{t.parentSetup}</div>
            <div class="auth-subhead">{email ?? ''}</div>
          </div>
          <button type="button" class="auth-link" onClick={() => void cloudSignOut()}>
            {t.signOut}
          </button>
        </div>
        {state.family ? (
          <FamilyPanel family={state.family} kids={state.kids} onChanged={reload} />
        ) : (
          <CreateFamilyForm onCreated={reload} />
        )}
      </div>
    </div>
  );
}
