import { useAuthText } from './text';

/** Shown while the gate or the parent screen waits for its first answer. */
export function SplashScreen() {
  return (
    <div class="auth-screen">
      <div class="auth-card auth-splash">{useAuthText().loading}</div>
    </div>
  );
}
