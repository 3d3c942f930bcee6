import { formatBytes } from "../lib/format";
import { cleanupGroupKeys, groupAmountText, groupHasContent, type CategoryGroup } from "../model/groups";
import { dashboardFigures, nothingToCleanLine } from "../model/dashboard";
import type { ScanResults } from "../model/records";
import { Icon } from "./icons";

interface DashboardProps {
  results: ScanResults | null;
  showMonitorOffer: boolean;
  onMonitorNotNow: () => void;
  onMonitorEnable: () => void;
  onStartScan: () => void;
  onReview: () => void;
  onCard: (group: CategoryGroup) => void;
}

function MonitorOffer({ onNotNow, onEnable }: { onNotNow: () => void; onEnable: () => void }) {
  return (
    <div className="monitor-intro">
      <div className="monitor-intro-text">
        <span className="monitor-intro-badge">New</span>
        <div className="monitor-intro-title">Kelpa can watch your disk space</div>
        <div className="monitor-intro-sub">
          Keep Kelpa in the system tray and get an alert when free space drops below 1 GB — so you can clean up before
          your PC grinds to a halt. Kelpa will also start at login so you're always covered. You can change this anytime
          in Settings.
        </div>
      </div>
      <div className="monitor-intro-actions">
        <button type="button" className="btn-done" onClick={onNotNow}>
          Not now
        </button>
        <button type="button" className="monitor-intro-enable" onClick={onEnable}>
          Enable monitoring
        </button>
      </div>
    </div>
  );
}

/** ": the rows marked Rebuild cost or Your call", naming the badges the user will find on them. */
function badgesText(badges: string[]): string {
  if (badges.length === 0) return "";
  const last = badges[badges.length - 1];
  return `: the rows marked ${badges.length > 1 ? `${badges.slice(0, -1).join(", ")} or ${last}` : last}`;
}

export function Dashboard(props: DashboardProps) {
  const { results } = props;
  const figures = dashboardFigures(results);
  const n = figures.cleanupCategoryCount;
  const cards = results ? figures.visibleGroups.filter((g) => groupHasContent(g, results)) : figures.visibleGroups;
  const allClear = results ? nothingToCleanLine(results) : null;
  return (
    <div className="dashboard-layout">
      {props.showMonitorOffer && <MonitorOffer onNotNow={props.onMonitorNotNow} onEnable={props.onMonitorEnable} />}
      <section className="scan-hero">
        <div className="scan-hero-text">
          <h2 className="scan-hero-title">
            {results ? `${formatBytes(figures.safeToClean)} safe to clean` : "Reclaim your disk space"}
          </h2>
          <p className="scan-hero-sub">
            {results ? (
              <>
                {n === 0
                  ? "No cache found here rebuilds at no cost, so nothing is ticked for you."
                  : `Caches your apps and tools rebuild on their own at no cost, across ${n} ${n === 1 ? "category" : "categories"}, ticked for you.`}
                {figures.leftUnticked > 0 && (
                  <>
                    {" Another "}
                    <b>{formatBytes(figures.leftUnticked)}</b>
                    {` is left for you to tick${badgesText(figures.untickedBadges)}.`}
                  </>
                )}
                {figures.ownFiles > 0 && (
                  <>
                    {" Plus "}
                    <b>{formatBytes(figures.ownFiles)}</b>
                    {" of your own files worth a look."}
                  </>
                )}
              </>
            ) : (
              "Run a smart scan to surface caches, logs, and leftover files that are safe to remove."
            )}
          </p>
        </div>
        <div className="scan-hero-actions" data-tour="scan">
          {results ? (
            <>
              <button type="button" className="btn-done" onClick={props.onStartScan}>
                Scan Again
              </button>
              <button type="button" className="btn-scan-main" onClick={props.onReview}>
                Review & Clean
              </button>
            </>
          ) : (
            <button type="button" className="btn-scan-main" onClick={props.onStartScan}>
              <Icon name="magnifier" size={17} />
              Start Scan
            </button>
          )}
        </div>
      </section>
      <div className="cards-row">
        {cards.map((group) => {
          const amount = results ? groupAmountText(group, results) : "Ready";
          const review = !!results && !cleanupGroupKeys.has(group.key);
          return (
            <button
              type="button"
              key={group.key}
              className={`card-widget ${group.dot}`}
              title={group.description}
              // The card's lines are separate spans; without the commas they are read as one word.
              aria-label={[group.label, amount, review && "Review"].filter(Boolean).join(", ")}
              onClick={() => props.onCard(group)}
            >
              <span className="card-header-icon" style={{ color: `var(${group.color})` }}>
                <Icon name={group.icon} size={18} />
              </span>
              <span className="widget-info">
                <span className="widget-title">{group.label}</span>
                <span className="widget-size">{amount}</span>
              </span>
              {review && (
                <span className="card-review-badge" title="Your own files: review before removing">
                  Review
                </span>
              )}
            </button>
          );
        })}
      </div>
      {allClear && (
        <div className="cards-all-clear" title={allClear.title}>
          <Icon name="check" size={15} />
          {allClear.text}
        </div>
      )}
      {results?.unreadableFolders && (
        <div className="cards-all-clear scan-unreadable">
          <Icon name="warning" size={15} />
          Some folders could not be read, so what they hold is not counted here.
        </div>
      )}
      {results?.unshownNames && (
        <div className="cards-all-clear scan-unshown">
          <Icon name="warning" size={15} />
          Some names cannot be shown exactly, so those files are not listed on their own; their bytes count in the
          folder that holds them.
        </div>
      )}
    </div>
  );
}
