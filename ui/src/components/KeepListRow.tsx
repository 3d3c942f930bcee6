// The Keep List as the safety settings show it: every kept path with a way to stop keeping it, and
// a mark on each entry Kelpa cannot place, which holds every removal until it is removed.
import { useEffect, useRef } from "react";

interface KeepListRowProps {
  keepPaths: string[];
  /** Entries the host cannot tell the folder of. */
  unplaced?: readonly string[];
  onRemove: (path: string) => void;
}

const noEntries: readonly string[] = [];

export function KeepListRow({ keepPaths, unplaced = noEntries, onRemove }: KeepListRowProps) {
  const listRef = useRef<HTMLUListElement>(null);
  const emptyRef = useRef<HTMLDivElement>(null);
  // The removed path and its place, so focus can land where the button was once the list has
  // dropped it, rather than falling to the page body with the button it was on.
  const removed = useRef<{ path: string; index: number } | null>(null);

  useEffect(() => {
    const pending = removed.current;
    if (!pending || keepPaths.includes(pending.path)) return;
    removed.current = null;
    if (keepPaths.length === 0) {
      emptyRef.current?.focus();
      return;
    }
    const buttons = listRef.current?.querySelectorAll<HTMLButtonElement>(".keep-list-remove");
    buttons?.[Math.min(pending.index, keepPaths.length - 1)]?.focus();
  }, [keepPaths]);

  return (
    <div className="settings-row settings-row-stacked">
      <div className="settings-row-label">
        <span className="settings-row-title">Keep List</span>
        <span className="settings-row-desc">
          Kelpa never offers or removes these files and folders, or anything inside them, in any scan or clean,
          automatic cleanup included. Add entries with the <b>Keep</b> button on any scan result.
        </span>
      </div>
      {keepPaths.length === 0 ? (
        <div className="keep-list-empty" tabIndex={-1} ref={emptyRef}>
          Nothing kept yet. Press <b>Keep</b> on any result, or on a folder in Explore Disk, and Kelpa will leave it
          alone in every future scan.
        </div>
      ) : (
        <ul className="keep-list" ref={listRef}>
          {keepPaths.map((path, index) => (
            <li key={path} className="keep-list-item">
              <span className="keep-list-path" title={path}>
                {path}
              </span>
              {unplaced.includes(path) && (
                <span
                  className="keep-list-unplaced"
                  title="Kelpa can't tell which folder this is, so nothing is removed until you remove it. To keep the folder, press Keep on it again."
                >
                  Not understood
                </span>
              )}
              <button
                type="button"
                className="keep-list-remove"
                aria-label={`Stop keeping ${path}`}
                onClick={() => {
                  removed.current = { path, index };
                  onRemove(path);
                }}
              >
                Remove
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
