import type { ComponentChildren } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

interface ModalProps {
  class?: string;
  /** A click on the backdrop or the Escape key cancels, as the dialog's Cancel button does. */
  onCancel: () => void;
  children: ComponentChildren;
}

export function Modal({ class: extraClass, onCancel, children }: ModalProps) {
  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  // A layout effect: the listener is in place before the dialog is painted, so no key falls between.
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') cancel.current();
    };
    addEventListener('keydown', onKey);
    return () => removeEventListener('keydown', onKey);
  }, []);

  return (
    <div class="modal-backdrop" onClick={onCancel}>
      <div
        class={extraClass ? `modal ${extraClass}` : 'modal'}
        role="dialog"
        aria-modal="true"
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}
