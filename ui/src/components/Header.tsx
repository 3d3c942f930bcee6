import { formatBytes } from "../lib/format";
import { cleanupBarSegments } from "../model/dashboard";
import type { DiskStatus, PrescanStatus, ScanResults } from "../model/records";

interface HeaderProps {
  title: string;
  subtitle: string | null;
  disk: DiskStatus;
  results: ScanResults | null;
  safeToClean: number;
  indexing: PrescanStatus;
}

function percentOf(part: number, total: number): number {
  return total > 0 ? (part / total) * 100 : 0;
}

function StorageBlock({ disk, results, safeToClean }: Pick<HeaderProps, "disk" | "results" | "safeToClean">) {
  const usedPercent = percentOf(disk.used, disk.total);
  const freePercent = percentOf(disk.free, disk.total);
  const segments = cleanupBarSegments(results);
  return (
    <div
      className="header-storage"
      data-tour="storage"
      title={`${formatBytes(disk.used)} of ${formatBytes(disk.total)} used · ${formatBytes(disk.free)} free`}
    >
      <div className="header-storage-labels">
        {results ? (
          <>
            <span className="header-storage-free">{formatBytes(safeToClean)} safe to clean</span>
            <span className="header-storage-total">{formatBytes(disk.free)} free</span>
          </>
        ) : (
          <>
            <span className="header-storage-free">{formatBytes(disk.free)} free</span>
            <span className="header-storage-total">
              {Math.round(usedPercent)}% of {formatBytes(disk.total)}
            </span>
          </>
        )}
      </div>
      {results ? (
        <div className="header-storage-track" role="img" aria-label="Safe-to-clean space by category">
          {segments.map((s) => (
            <div
              key={s.key}
              className="header-storage-segment"
              style={{ width: `${s.percent}%`, background: `var(${s.color})` }}
              title={`${s.label}: ${formatBytes(s.size)}`}
            />
          ))}
        </div>
      ) : (
        <div className="header-storage-track" role="img" aria-label={`Disk ${Math.round(usedPercent)}% used`}>
          <div
            className="header-storage-segment header-storage-used"
            style={{ width: `${usedPercent}%` }}
            title={`Used: ${formatBytes(disk.used)}`}
          />
          <div
            className="header-storage-segment"
            style={{ width: `${freePercent}%`, background: "var(--storage-bar-free)" }}
            title={`Free: ${formatBytes(disk.free)}`}
          />
        </div>
      )}
    </div>
  );
}

/**
 * One layout for every view, so the header keeps its height: the heading and the storage block on
 * the first line, the line under the heading across the full width beneath them.
 */
export function Header({ title, subtitle, disk, results, safeToClean, indexing }: HeaderProps) {
  return (
    <header className={`panel-header${indexing.active ? " indexing" : ""}`}>
      <div className="panel-title">
        {/* Takes the focus when a view replaces the control that had it. */}
        <h1 title={title} tabIndex={-1}>
          {title}
        </h1>
        {subtitle !== null && <p title={subtitle}>{subtitle}</p>}
      </div>
      <div className="panel-header-right">
        {indexing.active && (
          <span
            className="prescan-chip"
            title={
              indexing.currentPath ? `Measuring ${indexing.currentPath}` : "Measuring folder sizes in the background"
            }
          >
            <span className="prescan-pulse" />
            <span className="prescan-chip-text">Indexing folders…</span>
          </span>
        )}
        <StorageBlock disk={disk} results={results} safeToClean={safeToClean} />
      </div>
    </header>
  );
}
