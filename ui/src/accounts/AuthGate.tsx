import type { ComponentChildren } from 'preact';
import { accountsEnabled } from './config';

/**
 * Shows its content (the workspace) only to whom may use it. With accounts disabled that is
 * everyone, at once. The sign-in screens for enabled accounts are not part of this build, so the
 * gate stays closed rather than let anyone in unchecked.
 */
export function AuthGate({ children }: { children: ComponentChildren }) {
  return accountsEnabled ? null : <>{children}</>;
}
