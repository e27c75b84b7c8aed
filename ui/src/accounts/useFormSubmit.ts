import { useState } from 'preact/hooks';
import { errorMessage } from '../error-message';

/** An action's answer when it worked and the screen is about to move on: the form stays busy. */
export const staysBusy = Symbol('stays busy');

/**
 * The submit of an account form: while the action runs the form is busy and shows no message;
 * then it shows the text the action gives ('' for none), or the failure's text when it throws.
 */
export function useFormSubmit(
  action: () => Promise<string | typeof staysBusy>,
  failureText: (error: unknown) => string = errorMessage,
) {
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState('');

  const submit = async (event: Event) => {
    event.preventDefault();
    setBusy(true);
    setMessage('');
    let outcome: string | typeof staysBusy;
    try {
      outcome = await action();
    } catch (error) {
      outcome = failureText(error);
    }
    if (outcome === staysBusy) return;
    setMessage(outcome);
    setBusy(false);
  };

  return { busy, message, setMessage, onSubmit: (event: Event) => void submit(event) };
}
