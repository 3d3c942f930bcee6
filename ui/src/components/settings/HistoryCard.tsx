// Every clean with the exact paths it removed, newest first, each entry opened on request.
import type { CleanHistoryEntry } from "../../lib/storage";
import { formatBytes } from "../../lib/format";
import { historyListText, modeLabel } from "../../model/settingsTexts";
import { SettingsCard } from "./SettingsParts";

const historyKindLabels = { autoClean: "Automatic cleanup", emptiedBin: "Emptied the Recycle Bin" } as const;

interface HistoryCardProps {
  history: CleanHistoryEntry[];
  unreadable: boolean;
  onCopy: (text: string) => void;
}

function HistoryEntry({ entry, onCopy }: { entry: CleanHistoryEntry; onCopy: (text: string) => void }) {
  return (
    <details className="history-item">
      <summary>
        <span className="history-date">{new Date(entry.at).toLocaleString()}</span>{" "}
        {entry.kind && <span className="history-kind">{historyKindLabels[entry.kind]} · </span>}
        <span className="history-size">{formatBytes(entry.freedBytes)} freed</span>
        {entry.trashedBytes > 0 && ` · ${formatBytes(entry.trashedBytes)} to Recycle Bin`}
      </summary>
      <ul className="history-paths">
        {entry.items.map((item) => (
          <li key={`${item.mode}${item.path}`} className="history-path-row">
            <span className={`history-mode ${item.mode}`}>{modeLabel(item)}</span>
            <span className="history-path" title={item.path}>
              {item.path}
            </span>
          </li>
        ))}
      </ul>
      <button type="button" className="btn-done history-copy" onClick={() => onCopy(historyListText(entry))}>
        Copy list
      </button>
    </details>
  );
}

export function HistoryCard({ history, unreadable, onCopy }: HistoryCardProps) {
  return (
    <SettingsCard title="Cleaning History">
      {unreadable && (
        <p className="history-unreadable">Part of the stored history could not be read and is not shown.</p>
      )}
      {history.length === 0 ? (
        <p className="history-empty">
          Every clean is listed here with the exact files it removed, so you can always check what Kelpa did. Nothing
          has been cleaned yet.
        </p>
      ) : (
        <div className="history-list">
          {history.map((entry, k) => (
            <HistoryEntry key={`${entry.at}${k}`} entry={entry} onCopy={onCopy} />
          ))}
        </div>
      )}
    </SettingsCard>
  );
}
