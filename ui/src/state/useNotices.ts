// The floating notice: shown through the shared state, gone by itself after a while; a second
// notice restarts the wait.
import { useCallback, useEffect, type Dispatch } from "react";
import type { MainAction, NoticeState } from "./mainState";

const noticeLifetimeMs = 7000;

export function useNotices(notice: NoticeState | null, dispatch: Dispatch<MainAction>) {
  const showNotice = useCallback(
    (kind: NoticeState["kind"], text: string) => dispatch({ type: "noticeShown", kind, text }),
    [dispatch],
  );
  const showError = useCallback((text: string) => showNotice("error", text), [showNotice]);
  const dismissNotice = useCallback(() => dispatch({ type: "noticeDismissed" }), [dispatch]);

  useEffect(() => {
    if (!notice) return;
    const timer = window.setTimeout(dismissNotice, noticeLifetimeMs);
    return () => window.clearTimeout(timer);
  }, [notice, dismissNotice]);

  return { showNotice, showError, dismissNotice };
}
