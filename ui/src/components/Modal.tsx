// A modal dialog labelled by its title. While it is open the page behind it is inert (MainView)
// and Tab cycles through the dialog's own controls; a click outside it, "×" or Escape closes it
// without effect, and closing gives the focus back to what had it before.
import { useEffect, useId, useRef, type ReactNode } from "react";

interface ModalProps {
  title: string;
  className?: string;
  onClose: () => void;
  children: ReactNode;
}

const controls = "button, input, select, textarea, a[href], [tabindex]";

function focusableIn(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(controls)].filter((el) => !el.matches(":disabled") && el.tabIndex >= 0);
}

/** The control marked to take the focus, else the first one after the close button. */
function initialControl(box: HTMLElement): HTMLElement | null {
  const marked = box.querySelector<HTMLElement>("[data-autofocus]");
  if (marked) return marked;
  const all = focusableIn(box);
  return all.find((el) => !el.classList.contains("modal-close")) ?? all[0] ?? null;
}

/**
 * Back to the opener; when the flow has replaced it (a clean started) or turned it off while it
 * works (Empty Recycle Bin), to the main panel, never the page body.
 */
function giveFocusBack(opener: Element | null) {
  if (opener instanceof HTMLElement && opener.isConnected && !opener.closest("[inert]")) opener.focus();
  if (document.activeElement !== opener) document.querySelector<HTMLElement>("main")?.focus();
}

export function Modal({ title, className, onClose, children }: ModalProps) {
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const opener = document.activeElement;
    const box = dialog.current;
    if (box) initialControl(box)?.focus();
    return () => giveFocusBack(opener);
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const box = dialog.current;
      if (event.key === "Escape") onClose();
      if (event.key !== "Tab" || !box) return;
      const all = focusableIn(box);
      if (all.length === 0) return event.preventDefault();
      const at = all.indexOf(document.activeElement as HTMLElement);
      const next = event.shiftKey ? (at <= 0 ? all.length - 1 : at - 1) : at < 0 || at === all.length - 1 ? 0 : at + 1;
      event.preventDefault();
      all[next].focus();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  return (
    <div className="modal-overlay" onClick={onClose}>
      <div
        ref={dialog}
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
