// Explore Disk: one folder at a time, every entry sized and drawn as a bar, largest first, with
// Keep and picks for a clean that moves them to the Recycle Bin.
import { Fragment, useState } from "react";
import { formatBytes } from "../lib/format";
import {
  barWidths,
  explorerCrumbs,
  isFolder,
  parentFolder,
  pickedEntries,
  slowListingSeconds,
  type ExploreProgress,
} from "../model/explorer";
import type { SubItem } from "../model/records";
import type { ExplorerState } from "../state/useExplorer";
import { Checkbox } from "./Checkbox";
import { KeptTag } from "./KeptTag";
import { MiddleEllipsis } from "./MiddleEllipsis";

interface ExplorerViewProps {
  explorer: ExplorerState;
  isKept: (path: string) => boolean;
  onOpenFolder: (path: string) => void;
  onTogglePick: (path: string) => void;
  onKeep: (path: string) => void;
  onClearPicks: () => void;
  onCleanPicks: () => void;
}

function Toolbar({ explorer, onOpenFolder }: Pick<ExplorerViewProps, "explorer" | "onOpenFolder">) {
  const crumbs = explorerCrumbs(explorer.path, explorer.roots);
  return (
    <div className="explorer-toolbar">
      <button
        type="button"
        className="explorer-up"
        disabled={explorer.isRoot || explorer.loading}
        title={explorer.isRoot ? "Already at the top level Kelpa can manage" : "Go up one folder"}
        onClick={() => onOpenFolder(parentFolder(explorer.path))}
      >
        ↑ Up
      </button>
      <nav className="explorer-crumbs" aria-label="Folder path">
        {crumbs.map((crumb, k) => (
          <Fragment key={crumb.path}>
            {k > 0 && <span className="explorer-crumb-sep">/</span>}
            {crumb.managed ? (
              <button
                type="button"
                className="explorer-crumb"
                disabled={k === crumbs.length - 1}
                onClick={() => onOpenFolder(crumb.path)}
              >
                {crumb.label}
              </button>
            ) : (
              // Above the folders Kelpa manages: a part of the path, not a place to go.
              <span className="explorer-crumb outside">{crumb.label}</span>
            )}
          </Fragment>
        ))}
      </nav>
    </div>
  );
}

const spokenEverySeconds = 5;

/** The working panel's words for a screen reader, renewed at most every few seconds. */
function useSpokenProgress(progress: ExploreProgress): string {
  const [spoken, setSpoken] = useState({ period: -1, text: "" });
  const period = Math.floor(progress.seconds / spokenEverySeconds);
  if (period !== spoken.period) {
    const measured = progress.bytes > 0 ? ` ${formatBytes(progress.bytes)} measured so far.` : "";
    setSpoken({ period, text: `Measuring folder sizes…${measured}` });
  }
  return spoken.text;
}

function WorkingPanel({ progress }: { progress: ExploreProgress }) {
  const spoken = useSpokenProgress(progress);
  return (
    <div className="explorer-working">
      <div className="visually-hidden" aria-live="polite" aria-atomic="true" data-testid="explorer-spoken">
        {spoken}
      </div>
      <div className="explorer-working-head">
        <span className="explorer-spinner" aria-hidden="true" />
        <span className="explorer-working-title">Measuring folder sizes…</span>
        <span className="explorer-working-elapsed">{Math.floor(progress.seconds)}s</span>
      </div>
      <div className="explorer-working-track">
        <div className="explorer-working-sweep" />
      </div>
      <div className="explorer-working-detail" title={progress.path}>
        {progress.path || "Opening folder…"}
      </div>
      {progress.bytes > 0 && (
        <div className="explorer-working-count">{formatBytes(progress.bytes)} measured so far</div>
      )}
      {progress.seconds > slowListingSeconds && (
        <div className="explorer-working-note">
          Large folders can take up to a minute the first time. Kelpa keeps the result, so coming back here will be
          instant.
        </div>
      )}
    </div>
  );
}

interface RowProps {
  entry: SubItem;
  width: number;
  picked: boolean;
  kept: boolean;
  onOpenFolder: (path: string) => void;
  onTogglePick: (path: string) => void;
  onKeep: (path: string) => void;
}

function ExplorerRow({ entry, width, picked, kept, onOpenFolder, onTogglePick, onKeep }: RowProps) {
  const folder = isFolder(entry);
  const [keptHere, setKeptHere] = useState(false);
  return (
    <div className={`explorer-row${kept ? " kept" : ""}`}>
      <Checkbox
        asLabel
        checked={picked}
        disabled={kept}
        label={entry.name}
        onChange={() => {
          if (!kept) onTogglePick(entry.path);
        }}
      />
      <button
        type="button"
        className="explorer-name"
        disabled={!folder}
        title={folder ? `Open ${entry.name}` : entry.name}
        onClick={() => onOpenFolder(entry.path)}
      >
        <span className="explorer-icon" aria-hidden="true">
          {folder ? "📁" : "📄"}
        </span>
        <MiddleEllipsis className="explorer-label" text={entry.name} tooltip={false} />
      </button>
      <div className="explorer-bar">
        <div className="explorer-bar-fill" style={{ width: `${width}%` }} />
      </div>
      <span className="explorer-size">{formatBytes(entry.size)}</span>
      {kept ? (
        <KeptTag focus={keptHere} className="explorer-kept-tag" title="On your keep list" />
      ) : (
        <button
          type="button"
          className="keep-path-btn"
          title="Never touch this — excluded from all future scans"
          aria-label={`Always keep ${entry.path}`}
          onClick={() => {
            setKeptHere(true);
            onKeep(entry.path);
          }}
        >
          Keep
        </button>
      )}
    </div>
  );
}

export function ExplorerView(props: ExplorerViewProps) {
  const { explorer, isKept, onOpenFolder } = props;
  const widths = barWidths(explorer.entries);
  const picked = pickedEntries(explorer.entries, explorer.picks);
  const pickedTotal = picked.reduce((sum, entry) => sum + entry.size, 0);
  return (
    <div className="explorer-container">
      <Toolbar explorer={explorer} onOpenFolder={onOpenFolder} />
      {explorer.roots.length > 1 && (
        <div className="explorer-roots">
          {explorer.roots.map((root) => (
            <button key={root} type="button" className="explorer-root-btn" onClick={() => onOpenFolder(root)}>
              {root}
            </button>
          ))}
        </div>
      )}
      {explorer.error && <div className="explorer-error">{explorer.error}</div>}
      {explorer.fromCache && !explorer.loading && (
        <div className="explorer-cached" title="Measured earlier by background indexing">
          ⚡ Shown from Kelpa’s background index — no waiting.
        </div>
      )}
      {explorer.unshownNames && !explorer.loading && (
        <div className="explorer-unshown">
          Some names in this folder cannot be shown exactly, so they are not listed; their bytes count in this folder's
          size.
        </div>
      )}
      {explorer.loading && explorer.progress ? (
        <WorkingPanel progress={explorer.progress} />
      ) : explorer.entries.length === 0 ? (
        // A folder whose every entry is left out is not empty; the line above says what it holds.
        !explorer.error && !explorer.unshownNames && <div className="explorer-empty">This folder is empty.</div>
      ) : (
        <div className="explorer-list">
          {explorer.entries.map((entry, k) => (
            <ExplorerRow
              key={entry.path}
              entry={entry}
              width={widths[k]}
              picked={explorer.picks.has(entry.path)}
              kept={isKept(entry.path)}
              onOpenFolder={onOpenFolder}
              onTogglePick={props.onTogglePick}
              onKeep={props.onKeep}
            />
          ))}
        </div>
      )}
      {explorer.picks.size > 0 && (
        <div className="explorer-footer">
          <span className="explorer-footer-summary">
            {explorer.picks.size} selected · {formatBytes(pickedTotal)}
          </span>
          <div className="explorer-footer-actions">
            <button type="button" className="btn-done" onClick={props.onClearPicks}>
              Clear
            </button>
            <button type="button" className="btn-clean" onClick={props.onCleanPicks}>
              Clean Selected
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
