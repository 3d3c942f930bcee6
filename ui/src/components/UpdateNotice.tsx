// The floating notice that offers the restart once an automatic update is installed.
import type { UpdateNotice as Notice } from "../state/useUpdates";

export function UpdateNotice({
  notice,
  onRestart,
  onDismiss,
}: {
  notice: Notice;
  onRestart: () => void;
  onDismiss: () => void;
}) {
  return (
    <div className="update-pill" role="status">
      <span>Kelpa v{notice.version} is ready to install</span>
      <button type="button" className="update-pill-action" onClick={onRestart}>
        Restart to update
      </button>
      <button type="button" className="update-pill-dismiss" aria-label="Dismiss" onClick={onDismiss}>
        ×
      </button>
    </div>
  );
}
