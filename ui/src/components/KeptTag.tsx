// "Kept" where a Keep button was. It takes the keyboard's focus when the row was kept from that
// button, so the focus stays on the row instead of falling to the page body with the button.
import { useEffect, useRef } from "react";

export function KeptTag({ focus, className, title }: { focus: boolean; className: string; title: string }) {
  const tag = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    if (focus) tag.current?.focus();
  }, [focus]);
  return (
    <span ref={tag} className={className} tabIndex={-1} title={title}>
      Kept
    </span>
  );
}
