import { formatAge, formatBytes } from "../lib/format";
import { isWindows } from "../lib/platform";
import { reclaimLabels, type GoalKey, type GroupKey } from "../model/groups";
import { isKept, isRowKept } from "../model/keepList";
import type { ScanResults } from "../model/records";
import type { RowKeep } from "../model/rowKeep";
import {
  cleanButtonLabel,
  filterChips,
  goalFigures,
  goalRows,
  restorePointsSuffix,
  scopeNote,
} from "../model/selection";
import type { RowFunctions } from "../model/resultsList";
import { Icon } from "./icons";
import { ResultsList } from "./ResultsList";

const rowFunctions: RowFunctions = { formatBytes, formatAge, reclaimLabels, isWindows };

interface ResultsViewProps {
  goal: GoalKey;
  results: ScanResults | null;
  /** The results as the totals count them, without what the Keep List holds. */
  counted: ScanResults | null;
  selection: ReadonlySet<string>;
  groupFilter: ReadonlySet<GroupKey>;
  query: string;
  onQuery: (text: string) => void;
  onToggleFilter: (key: GroupKey) => void;
  onSelectGroup: (key: GroupKey) => void;
  onTogglePath: (path: string) => void;
  onToggleRows: (paths: string[], on: boolean) => void;
  onKeep: (keep: RowKeep, name: string) => void;
  keepList: readonly string[];
  /** Opens the explorer from an empty goal; absent outside the app host. */
  onExplore?: () => void;
  onStartScan: () => void;
  onBack: () => void;
  onClean: () => void;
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

export function ResultsView(props: ResultsViewProps) {
  const { goal, results, selection, groupFilter } = props;
  if (!results) return <EmptyResults onStartScan={props.onStartScan} />;
  const rows = goalRows(goal, results, (path) => isKept(props.keepList, path));
  const chips = filterChips(goal, rows, props.counted, selection, (row) => isRowKept(props.keepList, row));
  const figures = goalFigures(goal, props.counted, selection);
  const k = figures.restorePoints;
  return (
    <div className="results-layout">
      <div className="results-content-panel">
        <ResultsList
          key={goal}
          rows={rows}
          chips={chips}
          activeFilters={groupFilter}
          query={props.query}
          onQuery={props.onQuery}
          onToggleFilter={props.onToggleFilter}
          onSelectGroup={props.onSelectGroup}
          selectedPaths={selection}
          onTogglePath={props.onTogglePath}
          onToggleRows={props.onToggleRows}
          onKeep={props.onKeep}
          keepList={props.keepList}
          rowFunctions={rowFunctions}
          emptyAction={
            props.onExplore && (
              <button type="button" className="btn-done" onClick={props.onExplore}>
                Explore Disk for other space hogs
              </button>
            )
          }
        />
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
          <button
            type="button"
            className="btn-clean"
            disabled={figures.confirmedGroups.length === 0}
            onClick={props.onClean}
          >
            {cleanButtonLabel(figures.selectedTotal, k)}
          </button>
        </div>
      </footer>
    </div>
  );
}
