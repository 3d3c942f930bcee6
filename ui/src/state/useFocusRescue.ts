// When a view changes under the keyboard focus (the control that had it is gone, or a closed
// dialog handed it to the panel itself), the focus goes to the new view's first control named by
// `target`, else its heading, instead of staying on the page body where Tab starts over.
import { useEffect, useRef } from "react";

function focusDropped(): boolean {
  const active = document.activeElement;
  return !active || active === document.body || active.tagName === "MAIN" || !active.isConnected;
}

/** `key` names what is on screen; `target` picks the control to land on, when the view has one. */
export function useFocusRescue(key: string, target: () => HTMLElement | null, waiting = false) {
  const shown = useRef(key);
  useEffect(() => {
    if (shown.current === key || waiting) return;
    shown.current = key;
    if (!focusDropped()) return;
    (target() ?? document.querySelector<HTMLElement>(".panel-title h1"))?.focus();
  });
}
