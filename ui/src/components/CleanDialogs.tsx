// The dialogs before a clean: what will be removed and how (from the results or from the explorer),
// and which apps to close first.
import { unmeasuredNames, type CleanConfirmation, type ExplorerConfirmation, type RemovalModes } from "../model/clean";
import { Modal } from "./Modal";

function TotalRow({ text }: { text: string }) {
  return (
    <div className="clean-confirm-row total">
      <span className="clean-confirm-row-label">Total</span>
      <span className="clean-confirm-row-size">{text}</span>
    </div>
  );
}

/** "Cancel" has the focus when the dialog opens: a stray Enter never cleans. */
export function ConfirmActions({
  cleanLabel,
  onCancel,
  onClean,
}: {
  cleanLabel: string;
  onCancel: () => void;
  onClean: () => void;
}) {
  return (
    <div className="clean-confirm-actions">
      <button type="button" className="btn-done" onClick={onCancel} data-autofocus>
        Cancel
      </button>
      <button type="button" className="btn-clean" onClick={onClean}>
        {cleanLabel}
      </button>
    </div>
  );
}

const ownFilesLine = (
  <li>
    <b>Your own files go to the Recycle Bin,</b> so you can still restore them.
  </li>
);

interface CleanConfirmProps {
  goalLabel: string;
  confirmation: CleanConfirmation;
  onCancel: () => void;
  onClean: () => void;
}

/** Group by group, what goes for good and what goes to the Recycle Bin. */
function ModeLines({ modes }: { modes: RemovalModes }) {
  if (modes.forGood.length === 0 && modes.toBin.length === 0) return null;
  return (
    <ul className="clean-confirm-modes">
      {modes.forGood.length > 0 && (
        <li>
          <b>Deleted for good:</b> {modes.forGood.join(", ")}. These do not go to the Recycle Bin.
        </li>
      )}
      {modes.toBin.length > 0 && (
        <li>
          <b>To the Recycle Bin:</b> {modes.toBin.join(", ")}. You can still restore these from there.
        </li>
      )}
    </ul>
  );
}

/** Folders whose ".git" or "node_modules" the scan left out of their size still take it with them. */
function UnmeasuredLine({ paths }: { paths: readonly string[] }) {
  if (paths.length === 0) return null;
  const one = paths.length === 1;
  return (
    <p className="clean-confirm-note">
      <b>Not counted in the sizes:</b> {unmeasuredNames(paths)} {one ? "holds" : "hold"} a <code>.git</code> or{" "}
      <code>node_modules</code> folder (a project&apos;s history or its installed packages), which Kelpa does not
      measure. It is removed with {one ? "that folder" : "those folders"}, so the clean may free more than shown.
    </p>
  );
}

export function CleanConfirm({ goalLabel, confirmation, onCancel, onClean }: CleanConfirmProps) {
  const { modes, rows, totalText } = confirmation;
  return (
    <Modal title="Review what will be removed" onClose={onCancel}>
      <p className="clean-confirm-note">
        This cleans the items you checked in {goalLabel}.
        {confirmation.selectedElsewhere && " Items selected in other sections are not affected."}
      </p>
      <ModeLines modes={modes} />
      <UnmeasuredLine paths={confirmation.unmeasured} />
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
        <TotalRow text={totalText} />
      </div>
      <ConfirmActions cleanLabel={confirmation.cleanLabel} onCancel={onCancel} onClean={onClean} />
    </Modal>
  );
}

interface ExplorerCleanConfirmProps {
  confirmation: ExplorerConfirmation;
  onCancel: () => void;
  onClean: () => void;
}

export function ExplorerCleanConfirm({ confirmation, onCancel, onClean }: ExplorerCleanConfirmProps) {
  return (
    <Modal title="Review what will be removed" onClose={onCancel}>
      <p className="clean-confirm-note">
        These were picked by hand while browsing, so each one is listed in full below. Nothing selected elsewhere is
        affected.
      </p>
      <ul className="clean-confirm-modes">{ownFilesLine}</ul>
      <div className="clean-confirm-list">
        {confirmation.rows.map((row) => (
          <div key={row.path} className="clean-confirm-row">
            <span className="clean-confirm-row-label explorer-confirm-path" title={row.path}>
              {row.path}
            </span>
            <span className="clean-confirm-row-size">{row.amount}</span>
          </div>
        ))}
        <TotalRow text={confirmation.totalText} />
      </div>
      <ConfirmActions cleanLabel={confirmation.cleanLabel} onCancel={onCancel} onClean={onClean} />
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
