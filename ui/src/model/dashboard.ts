// Figures the dashboard, the header and the sidebar derive from the scan results.
import {
  categoryGroups,
  cleanupGroupKeys,
  goals,
  groupByKey,
  groupHasContent,
  groupSize,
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

export function dashboardFigures(results: ScanResults | null): DashboardFigures {
  const visibleGroups = categoryGroups.filter((g) => isGroupVisible(g, results));
  const cleanup = visibleGroups.filter((g) => cleanupGroupKeys.has(g.key));
  const sum = (groups: CategoryGroup[]) => groups.reduce((acc, g) => acc + groupSize(g, results), 0);
  const goalSizes = Object.fromEntries(
    goals.map((goal) => [
      goal.key,
      sum(goal.groups.map((key) => groupByKey(key)!).filter((g) => !g.countedElsewhere && !isGroupHiddenOnPlatform(g))),
    ]),
  ) as Record<GoalKey, number>;
  return {
    safeToClean: sum(cleanup),
    ownFiles: sum(visibleGroups.filter((g) => !cleanupGroupKeys.has(g.key) && !g.countedElsewhere)),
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
