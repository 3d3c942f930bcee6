import type { NoticeState } from "../state/mainState";

export function Notice({ notice, onDismiss }: { notice: NoticeState; onDismiss: () => void }) {
  return (
    <div className={`app-notice ${notice.kind}`} role="status" onClick={onDismiss}>
      <span className="app-notice-dot" aria-hidden="true" />
      <span>{notice.text}</span>
    </div>
  );
}
