// The clean as it runs, and what it freed.
import { Fragment, useEffect, useRef } from "react";
import { formatBytes } from "../lib/format";
import { alreadyGoneText, type CleaningState, type CleanOutcome } from "../model/clean";
import { itemCountText } from "../model/groups";
import type { DiskStatus } from "../model/records";
import { Icon } from "./icons";

export function CleaningView({ cleaning }: { cleaning: CleaningState }) {
  const { status, path, current, total, bytes } = cleaning;
  const percent = total > 0 ? Math.min(100, (current / total) * 100) : 100;
  return (
    <div className="cleaning-layout">
      <div className="cleaning-circle" aria-hidden="true" />
      <h2 className="cleaning-headline">Cleaning Selected Junk...</h2>
      <div className="cleaning-sub">{status}</div>
      {total > 0 && <div className="scanning-path">{path || "Preparing..."}</div>}
      <div
        className="scan-progress-bar-container"
        role="progressbar"
        aria-label="Cleaning progress"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(percent)}
      >
        <div className="scan-progress-bar-fill" style={{ width: `${percent}%` }} />
      </div>
      {/* Spoken in steps of a tenth: one announcement per removed item would drown everything else. */}
      <div className="visually-hidden" role="status">{`Cleaning ${Math.floor(percent / 10) * 10}% done`}</div>
      {total > 0 && (
        <div className="scan-progress-meta">{`Removing ${current} of ${itemCountText(total)} · ${formatBytes(bytes)} cleaned`}</div>
      )}
    </div>
  );
}

const listedErrors = 6;

function lastComponent(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}

interface SuccessViewProps {
  outcome: CleanOutcome;
  disk: DiskStatus;
  emptying: boolean;
  onEmptyBin: () => void;
  onDone: () => void;
}

/**
 * Once the Recycle Bin has been emptied from the view, the keyboard's focus goes to the new figure
 * (the button it came from is gone), or back to the button when emptying failed and it stays.
 */
function useFocusAfterEmptying(emptying: boolean) {
  const figure = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const wasEmptying = useRef(emptying);
  useEffect(() => {
    if (wasEmptying.current && !emptying) (button.current ?? figure.current)?.focus();
    wasEmptying.current = emptying;
  }, [emptying]);
  return { figure, button };
}

export function SuccessView({ outcome, disk, emptying, onEmptyBin, onDone }: SuccessViewProps) {
  const { freed, trashed, freeBefore, errors, goneCount, goneBytes } = outcome;
  const showFreed = freed > 0 || trashed === 0;
  const showDisk = disk.total > 0 && freeBefore > 0 && disk.free > freeBefore;
  const { figure, button } = useFocusAfterEmptying(emptying);
  return (
    <div className="success-layout">
      <div className="success-icon-container">
        <Icon name="check" size={40} />
      </div>
      <div className="success-figure" ref={figure} tabIndex={-1}>
        <div className="success-size">{formatBytes(showFreed ? freed : trashed)}</div>
        <div className="success-title">{showFreed ? "freed on your PC" : "moved to the Recycle Bin on your PC"}</div>
      </div>
      {showDisk && (
        <div className="success-disk" aria-label="Free space before and after cleaning">
          <div className="success-disk-track">
            <div className="success-disk-before" style={{ width: `${(freeBefore / disk.total) * 100}%` }} />
            <div className="success-disk-gain" style={{ width: `${((disk.free - freeBefore) / disk.total) * 100}%` }} />
          </div>
          <div className="success-disk-label">
            Free space {formatBytes(freeBefore)} → <b>{formatBytes(disk.free)}</b>
          </div>
        </div>
      )}
      {trashed > 0 && (
        <div className="success-trash-box">
          <p>
            {freed > 0 ? (
              <>
                <b>{formatBytes(trashed)}</b> of your own files went to the Recycle Bin, so you can still restore
                them.{" "}
              </>
            ) : (
              "Your files are in the Recycle Bin, so you can still restore them. "
            )}
            That space comes back once the Recycle Bin is emptied.
          </p>
          <button type="button" className="btn-done" ref={button} onClick={onEmptyBin} disabled={emptying}>
            {emptying ? "Emptying…" : "Empty Recycle Bin now"}
          </button>
        </div>
      )}
      {goneCount > 0 && (
        <div className="cleanup-warning-box success-gone">
          <Icon name="warning" size={16} />
          <div className="success-gone-text">{alreadyGoneText(goneCount, goneBytes)}</div>
        </div>
      )}
      {errors.length > 0 && (
        <div className="cleanup-warning-box">
          <Icon name="warning" size={16} />
          <div className="cleanup-warning-body">
            {errors.length === 1 ? "1 item was left in place:" : `${errors.length} items were left in place:`}
            <ul className="cleanup-error-list">
              {errors.slice(0, listedErrors).map((error, index) => (
                <li key={index}>
                  {error.path && (
                    <Fragment>
                      <span className="cleanup-error-path" title={error.path}>
                        {lastComponent(error.path)}
                      </span>{" "}
                    </Fragment>
                  )}
                  <span className="cleanup-error-text">{error.error}</span>
                </li>
              ))}
            </ul>
            {errors.length > listedErrors && (
              <div className="cleanup-error-more">
                and {errors.length - listedErrors} more. The full list is in Settings → Cleaning History.
              </div>
            )}
          </div>
        </div>
      )}
      <button type="button" className="btn-done" onClick={onDone}>
        Done
      </button>
    </div>
  );
}
