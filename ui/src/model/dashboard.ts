// Figures the dashboard, the header and the sidebar derive from the scan results.
import { countedOnce, sharesInOrder } from "./countOnce";
import {
  categoryGroups,
  cleanupGroupKeys,
  fileListSources,
  goalByKey,
  goals,
  groupByKey,
  groupHasContent,
  groupsSize,
  isGroupHiddenOnPlatform,
  isGroupVisible,
  ownFileSources,
  reclaimLabels,
  sourcesSelection,
  sourcesSize,
  type CategoryGroup,
  type GoalKey,
  type GroupKey,
} from "./groups";
import type { ItemSourceKey, Reclaim, ScanResults, SourceKey } from "./records";
import { preselect } from "./selection";

export interface DashboardFigures {
  /** What a scan ticks in "Free up space now": what its Clean button frees before the user changes anything. */
  safeToClean: number;
  /** The rest of "Free up space now", left for the user to tick. */
  leftUnticked: number;
  /** The badges the rows of that rest carry: "Rebuild cost", "Your call", "Info only". */
  untickedBadges: string[];
  ownFiles: number;
  cleanupCategoryCount: number;
  goalSizes: Record<GoalKey, number>;
  visibleGroups: CategoryGroup[];
}

/** The groups of a goal that can show on this platform, in the goal's order. */
function goalGroups(key: GoalKey): CategoryGroup[] {
  return goalByKey(key)!
    .groups.map((g) => groupByKey(g)!)
    .filter((g) => !isGroupHiddenOnPlatform(g));
}

const sourcesOf = (groups: readonly CategoryGroup[]) => groups.flatMap((g) => g.sources);

// The header, the sidebar and the dashboard ask for the figures of one set of results many times.
const tickedSeen = new WeakMap<ScanResults, ReadonlySet<string>>();

/** What a scan of these results ticks. */
function tickedBy(results: ScanResults): ReadonlySet<string> {
  let ticked = tickedSeen.get(results);
  if (!ticked) tickedSeen.set(results, (ticked = preselect(results)));
  return ticked;
}

/** What a scan ticks of the groups, each byte once. */
function tickedSize(groups: readonly CategoryGroup[], results: ScanResults, ticked: ReadonlySet<string>): number {
  return sourcesSelection(sourcesOf(groups), results, ticked).selected;
}

/**
 * Every figure is what the user finds inside what it names, a byte that two rows offer counted
 * once: a goal in the sidebar holds what its chips show; "safe to clean" what the scan ticks in
 * "Free up space now", so it matches that goal's Clean button, and the rest of that goal is named
 * apart by the badges its rows carry; "Plus" the user's own files in "Find what is hogging" (what
 * goes to the Recycle Bin: not a project's dependencies, build output or toolchains) beyond what
 * "Free up space now" already holds. What an uninstalled app left behind is not the user's own.
 */
export function dashboardFigures(results: ScanResults | null): DashboardFigures {
  const visibleGroups = categoryGroups.filter((g) => isGroupVisible(g, results));
  const cleanup = visibleGroups.filter((g) => cleanupGroupKeys.has(g.key));
  const goalSizes = Object.fromEntries(
    goals.map((goal) => [goal.key, groupsSize(goalGroups(goal.key), results)]),
  ) as Record<GoalKey, number>;
  const ticked = results ? tickedBy(results) : new Set<string>();
  const safeToClean = results ? tickedSize(cleanup, results, ticked) : 0;
  const cleanupSources = sourcesOf(cleanup);
  const ownSources = sourcesOf(goalGroups("clutter").filter((g) => isGroupVisible(g, results))).filter((key) =>
    ownFileSources.includes(key),
  );
  const cleanupSize = sourcesSize(cleanupSources, results);
  return {
    safeToClean,
    leftUnticked: Math.max(0, cleanupSize - safeToClean),
    untickedBadges: results ? untickedBadges(cleanup, results, ticked) : [],
    ownFiles: Math.max(0, sourcesSize([...cleanupSources, ...ownSources], results) - cleanupSize),
    cleanupCategoryCount: results ? cleanup.filter((g) => tickedSize([g], results, ticked) > 0).length : 0,
    goalSizes,
    visibleGroups,
  };
}

/** The badges of the groups' rows that hold bytes the scan does not tick, in the badges' order. */
function untickedBadges(groups: readonly CategoryGroup[], results: ScanResults, ticked: ReadonlySet<string>): string[] {
  const kinds = new Set<Reclaim>();
  for (const key of sourcesOf(groups)) {
    if (key === "snapshots" || (fileListSources as SourceKey[]).includes(key)) continue;
    for (const item of results[key as ItemSourceKey]?.items ?? []) {
      if (countedOnce(item.subItems.filter((s) => !ticked.has(s.path))) > 0) kinds.add(item.reclaim);
    }
  }
  return (Object.keys(reclaimLabels) as Reclaim[]).flatMap((kind) =>
    kinds.has(kind) && reclaimLabels[kind] ? [reclaimLabels[kind].badge] : [],
  );
}

export interface BarSegment {
  key: GroupKey;
  label: string;
  color: string;
  size: number;
  percent: number;
}

/** The shares of "safe to clean" by group, for the header's bar; groups hidden here take no share. */
export function cleanupBarSegments(results: ScanResults | null): BarSegment[] {
  if (!results) return [];
  const groups = categoryGroups.filter((g) => cleanupGroupKeys.has(g.key) && !isGroupHiddenOnPlatform(g));
  const ticked = tickedBy(results);
  // A folder two groups offer takes one share, so the bar adds up to "safe to clean".
  const shares = sharesInOrder(
    groups.map((g) => [g]),
    (lists) => tickedSize(lists.flat(), results, ticked),
  );
  const segments = groups
    .map((g, i) => ({ key: g.key, label: g.label, color: g.color, size: shares[i], percent: 0 }))
    .filter((s) => s.size > 0);
  const sum = segments.reduce((acc, s) => acc + s.size, 0);
  if (sum === 0) return [];
  return segments.map((s) => ({ ...s, percent: (s.size / sum) * 100 }));
}

/** "Also checked, nothing to clean: " names three groups, then " and {m} more". */
export function nothingToCleanLine(results: ScanResults): { text: string; title: string } | null {
  const empty = categoryGroups
    .filter((g) => isGroupVisible(g, results) && !groupHasContent(g, results))
    .map((g) => g.label);
  if (empty.length === 0) return null;
  const more = empty.length > 3 ? ` and ${empty.length - 3} more` : "";
  return { text: `Also checked, nothing to clean: ${empty.slice(0, 3).join(", ")}${more}`, title: empty.join(", ") };
}
