// Figures the dashboard, the header and the sidebar derive from the scan results.
import {
  categoryGroups,
  cleanupGroupKeys,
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
import { sharesInOrder } from "./countOnce";
import type { ScanResults } from "./records";

export interface DashboardFigures {
  safeToClean: number;
  ownFiles: number;
  cleanupCategoryCount: number;
  goalSizes: Record<GoalKey, number>;
  visibleGroups: CategoryGroup[];
}

/**
 * Every figure counts a folder once, however many rows offer it: "safe to clean" holds the cleanup
 * groups' bytes, "Plus" only what the other groups add to them, and each goal in the sidebar what it
 * adds to the goals above it, so the sidebar adds up to the dashboard.
 */
export function dashboardFigures(results: ScanResults | null): DashboardFigures {
  const visibleGroups = categoryGroups.filter((g) => isGroupVisible(g, results));
  const cleanup = visibleGroups.filter((g) => cleanupGroupKeys.has(g.key));
  const own = visibleGroups.filter((g) => !cleanupGroupKeys.has(g.key) && !g.countedElsewhere);
  const total = (groups: CategoryGroup[]) => groupsSize(groups, results);
  const goalGroups = goals.map((goal) =>
    goal.groups.map((key) => groupByKey(key)!).filter((g) => !g.countedElsewhere && !isGroupHiddenOnPlatform(g)),
  );
  const shares = sharesInOrder(goalGroups, (lists) => total(lists.flat()));
  const goalSizes = Object.fromEntries(goals.map((goal, i) => [goal.key, shares[i]])) as Record<GoalKey, number>;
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
