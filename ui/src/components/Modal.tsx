import { useId, type ReactNode } from "react";

interface ModalProps {
  title: string;
  className?: string;
  onClose: () => void;
  children: ReactNode;
}

/** A modal dialog labelled by its title; a click outside it or on "×" closes it without effect. */
export function Modal({ title, className, onClose, children }: ModalProps) {
  const titleId = useId();
  return (
    <div className="modal-overlay" onClick={onClose}>
      <div
        className={`clean-confirm-modal${className ? ` ${className}` : ""}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onClick={(event) => event.stopPropagation()}
      >
        <button type="button" className="modal-close" aria-label="Close" onClick={onClose}>
          ×
        </button>
        <h2 id={titleId}>{title}</h2>
        {children}
      </div>
    </div>
  );
}
