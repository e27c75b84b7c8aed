import type { ComponentChildren } from 'preact';

interface ModalProps {
  class?: string;
  /** A click on the backdrop cancels, as the dialog's Cancel button does. */
  onCancel(): void;
  children: ComponentChildren;
}

export function Modal({ class: extraClass, onCancel, children }: ModalProps) {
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
