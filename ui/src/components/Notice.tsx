export interface NoticeState {
  kind: "error" | "info";
  text: string;
  /** Tells two notices with the same text apart, so the second restarts the timer. */
  serial: number;
}

export function Notice({ notice, onDismiss }: { notice: NoticeState; onDismiss: () => void }) {
  return (
    <div className={`app-notice ${notice.kind}`} role="status" onClick={onDismiss}>
      <span className="app-notice-dot" aria-hidden="true" />
      <span>{notice.text}</span>
    </div>
  );
}
