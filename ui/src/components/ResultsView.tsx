import { formatBytes } from "../lib/format";
import { goalByKey, reclaimLabels, type GoalKey, type GroupKey } from "../model/groups";
import type { ScanResults } from "../model/records";
import {
  cleanButtonLabel,
  filterChips,
  goalFigures,
  goalRows,
  restorePointsSuffix,
  scopeNote,
  type ResultRow,
} from "../model/selection";
import { Icon } from "./icons";

interface ResultsViewProps {
  goal: GoalKey;
  results: ScanResults | null;
  selection: ReadonlySet<string>;
  groupFilter: ReadonlySet<GroupKey>;
  onToggleFilter: (key: GroupKey) => void;
  onStartScan: () => void;
  onBack: () => void;
  onClean?: () => void;
}

function EmptyResults({ onStartScan }: { onStartScan: () => void }) {
  return (
    <div className="results-empty-state">
      <span className="results-empty-icon">
        <Icon name="magnifier" size={28} />
      </span>
      <h2>No scan data yet</h2>
      <p>Run a Smart Scan to analyze all categories — results will appear here, organized by goal.</p>
      <button type="button" className="btn-scan-main" onClick={onStartScan}>
        Start Scan
      </button>
    </div>
  );
}

function RowCard({ row }: { row: ResultRow }) {
  const badge = row.kind === "category" ? reclaimLabels[row.item.reclaim] : null;
  return (
    <li className="list-item-card">
      <div className="list-item-left">
        <span className="list-item-icon" style={{ color: `var(${row.group.color})` }}>
          <Icon name={row.group.icon} size={16} />
        </span>
        <div className="list-item-info">
          <div className="list-item-name">
            <span>{row.name}</span>
            <span className="row-type-chip">{row.group.label}</span>
            {badge && (
              <span className={`confidence-badge reclaim-${row.kind === "category" ? row.item.reclaim : ""}`} title={badge.hint}>
                {badge.badge}
              </span>
            )}
          </div>
          {row.path && (
            <div className="list-item-path" title={row.path}>
              {row.path}
            </div>
          )}
        </div>
      </div>
      <div className="list-item-right">
        <span className="list-item-size">{formatBytes(row.size)}</span>
      </div>
    </li>
  );
}

export function ResultsView(props: ResultsViewProps) {
  const { goal, results, selection, groupFilter } = props;
  if (!results) return <EmptyResults onStartScan={props.onStartScan} />;
  const rows = goalRows(goal, results);
  const chips = filterChips(goal, rows, results, selection);
  const shown = groupFilter.size ? rows.filter((r) => groupFilter.has(r.groupKey)) : rows;
  const figures = goalFigures(goal, results, selection);
  const k = figures.restorePoints;
  return (
    <div className="results-layout">
      <div className="results-content-panel">
        {chips.length > 0 && (
          <div className="results-filters">
            {chips.map((chip) => (
              <button
                type="button"
                key={chip.key}
                className={`results-chip${groupFilter.has(chip.key) ? " active" : ""}`}
                aria-pressed={groupFilter.has(chip.key)}
                onClick={() => props.onToggleFilter(chip.key)}
              >
                <span className={`results-sidebar-dot ${chip.dot}`} />
                {chip.label}
                <span className="tabular">{chip.amount}</span>
              </button>
            ))}
          </div>
        )}
        {shown.length > 0 ? (
          <ul className="item-list-container" aria-label={goalByKey(goal)?.label} style={{ margin: 0, padding: 0 }}>
            {shown.map((row) => (
              <RowCard key={row.id} row={row} />
            ))}
          </ul>
        ) : (
          <div className="category-empty-state">
            <Icon name="check" size={28} />
            <div className="category-empty-title">Nothing to clean here</div>
          </div>
        )}
      </div>
      <footer className="results-footer">
        <div className="results-footer-left">
          <span className="selected-size-label">Selected for Cleaning:</span>
          <span className="selected-size-value">
            {formatBytes(figures.selectedTotal)}
            {restorePointsSuffix(k)}
          </span>
          {figures.confirmedGroups.length > 0 && (
            <span className="selected-scope-note">{scopeNote(figures.confirmedGroups.length)}</span>
          )}
        </div>
        <div className="results-footer-right">
          <button type="button" className="btn-done" onClick={props.onBack}>
            Back
          </button>
          {props.onClean && (
            <button
              type="button"
              className="btn-clean"
              disabled={figures.selectedTotal === 0 && k === 0}
              onClick={props.onClean}
            >
              {cleanButtonLabel(figures.selectedTotal, k)}
            </button>
          )}
        </div>
      </footer>
    </div>
  );
}
