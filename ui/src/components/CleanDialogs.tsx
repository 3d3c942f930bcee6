// The two dialogs before a clean: what will be removed and how, and which apps to close first.
import type { CleanConfirmation } from "../model/clean";
import { Modal } from "./Modal";

interface CleanConfirmProps {
  goalLabel: string;
  confirmation: CleanConfirmation;
  onCancel: () => void;
  onClean: () => void;
}

export function CleanConfirm({ goalLabel, confirmation, onCancel, onClean }: CleanConfirmProps) {
  const { cachesDeleted, ownFilesToBin, rows, totalText } = confirmation;
  return (
    <Modal title="Review what will be removed" onClose={onCancel}>
      <p className="clean-confirm-note">
        This cleans the items you checked in {goalLabel}.
        {confirmation.selectedElsewhere && " Items selected in other sections are not affected."}
      </p>
      {(cachesDeleted || ownFilesToBin) && (
        <ul className="clean-confirm-modes">
          {cachesDeleted && (
            <li>
              <b>Caches are deleted permanently.</b> The apps and tools that made them rebuild them when needed.
            </li>
          )}
          {ownFilesToBin && (
            <li>
              <b>Your own files go to the Recycle Bin,</b> so you can still restore them.
            </li>
          )}
        </ul>
      )}
      <div className="clean-confirm-list">
        {rows.map((row) => (
          <div key={row.key} className="clean-confirm-row">
            <span className="clean-confirm-row-label">
              <span className={`results-sidebar-dot ${row.dot}`} />
              {row.label}
            </span>
            <span className="clean-confirm-row-size">{row.amount}</span>
          </div>
        ))}
        <div className="clean-confirm-row total">
          <span className="clean-confirm-row-label">Total</span>
          <span className="clean-confirm-row-size">{totalText}</span>
        </div>
      </div>
      <div className="clean-confirm-actions">
        <button type="button" className="btn-done" onClick={onCancel} data-autofocus>
          Cancel
        </button>
        <button type="button" className="btn-clean" onClick={onClean}>
          {confirmation.cleanLabel}
        </button>
      </div>
    </Modal>
  );
}

interface RunningAppsProps {
  apps: string[];
  checking: boolean;
  onCancel: () => void;
  onCheckAgain: () => void;
}

export function RunningAppsWarning({ apps, checking, onCancel, onCheckAgain }: RunningAppsProps) {
  return (
    <Modal title="Close these apps first" className="running-warning" onClose={onCancel}>
      <p className="clean-confirm-note">
        Cleaning cache files while an app is running can cause errors, or the app may immediately recreate them. Quit
        the apps below fully (check the system tray for a lingering icon), then check again.
      </p>
      <div className="clean-confirm-list">
        {apps.map((name) => (
          <div key={name} className="clean-confirm-row">
            <span className="clean-confirm-row-label">
              <span className="running-app-dot" aria-hidden="true" />
              {name}
            </span>
          </div>
        ))}
      </div>
      <div className="clean-confirm-actions">
        <button type="button" className="btn-done" onClick={onCancel} data-autofocus>
          Cancel
        </button>
        <button type="button" className="btn-clean" onClick={onCheckAgain} disabled={checking}>
          {checking ? "Checking…" : "Check again"}
        </button>
      </div>
    </Modal>
  );
}
