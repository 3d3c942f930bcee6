// Figures the dashboard, the header and the sidebar derive from the scan results.
import {
  categoryGroups,
  cleanupGroupKeys,
  goalByKey,
  goals,
  groupByKey,
  groupHasContent,
  groupSize,
  groupsSize,
  isGroupHiddenOnPlatform,
  isGroupVisible,
  type CategoryGroup,
  type GoalKey,
} from "./groups";
import type { ScanResults } from "./records";

export interface DashboardFigures {
  safeToClean: number;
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

/**
 * Every figure is what the user finds inside what it names, a byte that two rows offer counted
 * once: a goal in the sidebar holds what its chips show; "safe to clean" holds the cleanup groups;
 * "Plus" the user's own files in "Find what is hogging" beyond what "safe to clean" already holds.
 * What an uninstalled app left behind is not the user's own, so it stays out of "Plus".
 */
export function dashboardFigures(results: ScanResults | null): DashboardFigures {
  const visibleGroups = categoryGroups.filter((g) => isGroupVisible(g, results));
  const cleanup = visibleGroups.filter((g) => cleanupGroupKeys.has(g.key));
  const own = goalGroups("clutter").filter((g) => isGroupVisible(g, results));
  const total = (groups: CategoryGroup[]) => groupsSize(groups, results);
  const goalSizes = Object.fromEntries(goals.map((goal) => [goal.key, total(goalGroups(goal.key))])) as Record<
    GoalKey,
    number
  >;
  const safeToClean = total(cleanup);
  return {
    safeToClean,
    ownFiles: Math.max(0, total([...cleanup, ...own]) - safeToClean),
    cleanupCategoryCount: cleanup.filter((g) => groupSize(g, results) > 0).length,
    goalSizes,
    visibleGroups,
  };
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
