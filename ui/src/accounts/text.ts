// The account screens read their texts from this context, filled once by the gate.
import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import { type AuthStrings, authStrings } from './strings';

export const AuthText = createContext<AuthStrings>(authStrings.en);

export function useAuthText(): AuthStrings {
  return useContext(AuthText);
}
