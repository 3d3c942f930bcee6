// The notice that stored settings could not be read and were reset, naming where the program kept
// each unreadable file; it stays until dismissed, so a long path can be read and copied.
import { settingsResetText } from "../model/settingsTexts";

export function SettingsResetNotice({ kept, onDismiss }: { kept: string[]; onDismiss: () => void }) {
  return (
    <div className="settings-reset-notice" role="alert">
      <span className="app-notice-dot" aria-hidden="true" />
      <p>{settingsResetText(kept)}</p>
      <button type="button" className="update-pill-dismiss" aria-label="Dismiss" onClick={onDismiss}>
        ×
      </button>
    </div>
  );
}
