import type { JSX } from 'preact';

type FieldProps = { label: string; value: string; onValue: (value: string) => void } & Omit<
  JSX.InputHTMLAttributes<HTMLInputElement>,
  'value' | 'label'
>;

/** A labelled text box of the account forms. */
export function Field({ label, value, onValue, ...input }: FieldProps) {
  return (
    <label class="auth-field">
      <span>{label}</span>
      <input {...input} value={value} onInput={(event) => onValue(event.currentTarget.value)} />
    </label>
  );
}

/** The message box of a form, shown only when there is a message. */
export function FormMessage({ text }: { text: string }) {
  return text ? <div class="auth-err">{text}</div> : null;
}
