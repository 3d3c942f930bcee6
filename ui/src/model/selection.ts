// The selection (a set of path texts) and what is derived from it for one goal.
import { formatBytes } from "../lib/format";
import {
  allSources,
  categoryGroups,
  copiesThatCanGo,
  duplicateRowName,
  duplicateSetSize,
  fileListSources,
  goalByKey,
  groupByKey,
  groupSelection,
  groupSize,
  isFreeItem,
  isGroupHiddenOnPlatform,
  isGroupVisible,
  itemCountText,
  snapshotPath,
  sourcesSelection,
  type CategoryGroup,
  type GoalKey,
  type GroupKey,
} from "./groups";
import { pathKey } from "./countOnce";
import { othersFoundIn, rowKeep, type OthersFoundIn, type RowKeep } from "./rowKeep";
import {
  itemSourceKeys,
  type FileEntry,
  type ItemSourceKey,
  type ScanItem,
  type ScanResults,
  type Snapshot,
  type SourceKey,
} from "./records";

/** Sources of groups shown on this platform; a hidden group's items are never picked unseen. */
function shownSources(): SourceKey[] {
  const hidden = new Set(categoryGroups.filter(isGroupHiddenOnPlatform).flatMap((g) => g.sources));
  return allSources.filter((key) => !hidden.has(key));
}

// The user's own files and what stands beside them: the tour promises that nothing there is ticked for them.
const untickedSources: ReadonlySet<SourceKey> = new Set(
  goalByKey("clutter")!.groups.flatMap((key) => groupByKey(key)!.sources),
);

/**
 * After a scan: every free item's sub-items outside "Find what is hogging", then confirmed
 * leftovers; the old selection is dropped.
 */
export function preselect(results: ScanResults): Set<string> {
  const selection = new Set<string>();
  for (const key of shownSources()) {
    if (untickedSources.has(key) || (fileListSources as SourceKey[]).includes(key)) continue;
    for (const item of results[key as ItemSourceKey]?.items ?? []) {
      if (isFreeItem(item)) for (const sub of item.subItems) selection.add(sub.path);
    }
  }
  if (shownSources().includes("appLeftovers")) {
    for (const item of results.appLeftovers?.items ?? []) {
      for (const sub of item.subItems) if (sub.confidence === "confirmed") selection.add(sub.path);
    }
  }
  return selection;
}

export function togglePath(selection: ReadonlySet<string>, path: string): Set<string> {
  const next = new Set(selection);
  if (next.has(path)) next.delete(path);
  else next.add(path);
  return next;
}

export function setPaths(selection: ReadonlySet<string>, paths: string[], on: boolean): Set<string> {
  const next = new Set(selection);
  for (const path of paths) {
    if (on) next.add(path);
    else next.delete(path);
  }
  return next;
}

/** Deselects the whole group when all of it is selected, else selects the rest. */
export function selectGroup(selection: ReadonlySet<string>, key: string, results: ScanResults | null): Set<string> {
  const { paths } = groupSelection(key, results, selection);
  const allOn = paths.length > 0 && paths.every((p) => selection.has(p));
  return setPaths(selection, paths, !allOn);
}

export type ResultRow = {
  groupKey: GroupKey;
  group: CategoryGroup;
  size: number;
  name: string;
  path: string;
  paths: string[];
  id: number;
} & (
  | { kind: "file"; item: FileEntry }
  | { kind: "snapshot"; item: Snapshot }
  | { kind: "category"; item: ScanItem; sharedNotes: string[]; keep: RowKeep }
);

type UnnumberedRow = ResultRow extends infer R ? (R extends ResultRow ? Omit<R, "id"> : never) : never;

/** Each row's name as a note on another row says it: its item's name. */
function rowOwners(results: ScanResults): Map<string, ScanItem> {
  const owners = new Map<string, ScanItem>();
  for (const key of itemSourceKeys) {
    for (const item of results[key]?.items ?? []) {
      if (item.subItems.length === 0) owners.set(pathKey(item.path), item);
      for (const sub of item.subItems) owners.set(pathKey(sub.path), item);
    }
  }
  return owners;
}

function namesText(names: string[]): string {
  return names.length === 1 ? names[0] : `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

/**
 * What an item's shared bytes say: which other rows hold the same files, and that only a clean
 * of every one of them frees the bytes.
 *   1 MB with the "pnpm Store" row => "1 MB shared with pnpm Store, freed only when both are cleaned"
 */
export function sharedNotes(item: ScanItem, owners: ReadonlyMap<string, ScanItem>): string[] {
  return (item.sharedBytes ?? []).map((shared) => {
    const others = [
      ...new Set(
        shared.paths
          .map((path) => owners.get(pathKey(path)))
          .filter((owner): owner is ScanItem => owner !== undefined && owner !== item)
          .map((owner) => owner.categoryName),
      ),
    ];
    const withWhom = others.length > 0 ? `shared with ${namesText(others)}` : "shared by its folders";
    const when = shared.paths.length === 2 ? "both are cleaned" : `all ${shared.paths.length} are cleaned`;
    return `${formatBytes(shared.size)} ${withWhom}, freed only when ${when}`;
  });
}

/** What every row of one goal is built with, worked out once from the whole scan. */
interface AllFindings {
  owners: ReadonlyMap<string, ScanItem>;
  othersIn: OthersFoundIn;
}

function rowsOfGroup(group: CategoryGroup, results: ScanResults, all: AllFindings, kept: IsKept): UnnumberedRow[] {
  const base = { groupKey: group.key, group };
  if (group.key === "largeFiles") {
    return [...(results.largeFiles?.items ?? []), ...(results.oldFiles?.items ?? [])].map((entry) => ({
      ...base,
      kind: "file" as const,
      item: entry,
      size: entry.size,
      name: entry.name,
      path: entry.path,
      paths: [entry.path],
    }));
  }
  if (group.key === "snapshots") {
    return (results.snapshots?.items ?? []).map((snap) => ({
      ...base,
      kind: "snapshot" as const,
      item: snap,
      size: 0,
      name: snap.name,
      path: "",
      paths: [snapshotPath(snap.id)],
    }));
  }
  const rows = group.sources.flatMap((key) =>
    (results[key as ItemSourceKey]?.items ?? []).map((item) => {
      const listed = item.subItems.map((s) => s.path);
      const copies = key === "duplicates";
      const paths = copies ? copiesThatCanGo(item, kept).map((s) => s.path) : listed;
      return {
        ...base,
        kind: "category" as const,
        item,
        sharedNotes: sharedNotes(item, all.owners),
        // Keep on a duplicate set keeps every copy: keeping those that can go would offer the one that stays.
        keep: rowKeep(key as ItemSourceKey, item, listed, all.othersIn),
        size: copies ? duplicateSetSize(item, kept) : item.size,
        name: copies ? duplicateRowName(item, kept) : item.categoryName,
        path: item.path ?? "",
        paths,
      };
    }),
  );
  return rows.sort((a, b) => b.size - a.size);
}

type IsKept = (path: string) => boolean;

/**
 * The goal's rows from its visible groups, largest first (stable), numbered in that order. A
 * duplicate set with a kept copy offers, sizes and names itself by the copies that can go.
 */
export function goalRows(goalKey: GoalKey, results: ScanResults | null, kept: IsKept = () => false): ResultRow[] {
  const goal = goalByKey(goalKey);
  if (!goal || !results) return [];
  const all = { owners: rowOwners(results), othersIn: othersFoundIn(results) };
  const rows = goal.groups.flatMap((key) => {
    const group = groupByKey(key);
    return group && isGroupVisible(group, results) ? rowsOfGroup(group, results, all, kept) : [];
  });
  return rows.sort((a, b) => b.size - a.size).map((row, id) => ({ ...row, id }) as ResultRow);
}

export type SelectState = "none" | "some" | "all";

export interface FilterChip {
  key: GroupKey;
  label: string;
  dot: string;
  amount: string;
  selectState: SelectState;
  canSelectAll: boolean;
}

/**
 * One chip per group with rows, its figures from `results` as the totals count them (without what
 * is kept). The rows stay on screen when kept, so a group whose every row is kept says so:
 * "Large & Old Files · 1 kept", never "0 items" above a row.
 */
export function filterChips(
  goalKey: GoalKey,
  rows: ResultRow[],
  results: ScanResults | null,
  selection: ReadonlySet<string>,
  isRowKept: (row: ResultRow) => boolean = () => false,
): FilterChip[] {
  const goal = goalByKey(goalKey);
  if (!goal) return [];
  const withRows = new Set(rows.map((r) => r.groupKey));
  return goal.groups
    .filter((key) => withRows.has(key))
    .map((key) => {
      const group = groupByKey(key)!;
      const stats = groupSelection(key, results, selection);
      const picked = stats.paths.filter((p) => selection.has(p)).length;
      // The chip names the group, so it shows what the group's rows hold, each byte once.
      const size = groupSize(group, results);
      const shown = rows.filter((row) => row.groupKey === key);
      const allKept = shown.every(isRowKept);
      return {
        key,
        label: group.label,
        dot: group.dot,
        amount: allKept
          ? `${shown.length} kept`
          : group.countOnly || size === 0
            ? itemCountText(stats.paths.length)
            : formatBytes(size),
        selectState: picked === 0 ? "none" : picked === stats.paths.length ? "all" : "some",
        canSelectAll: key !== "largeFiles",
      };
    });
}

export interface GoalFigures {
  selectedTotal: number;
  restorePoints: number;
  confirmedGroups: GroupKey[];
  selectedElsewhere: boolean;
}

function groupHoldsSelection(
  key: GroupKey,
  results: ScanResults | null,
  selection: ReadonlySet<string>,
  restorePoints: number,
): boolean {
  // A startup entry frees no bytes, yet ticking it asks for its removal all the same.
  return key === "snapshots" ? restorePoints > 0 : groupSelection(key, results, selection).picked.length > 0;
}

/** The footer's figures; groups hidden on this platform count nowhere. */
export function goalFigures(
  goalKey: GoalKey,
  results: ScanResults | null,
  selection: ReadonlySet<string>,
): GoalFigures {
  const goal = goalByKey(goalKey);
  const shown = (key: GroupKey) => !isGroupHiddenOnPlatform(groupByKey(key)!);
  const inGoal = (goal?.groups ?? []).filter(shown);
  const restorePoints = inGoal.includes("snapshots")
    ? (results?.snapshots?.items ?? []).filter((s) => selection.has(snapshotPath(s.id))).length
    : 0;
  const selectedTotal = sourcesSelection(
    inGoal.flatMap((key) => groupByKey(key)!.sources),
    results,
    selection,
  ).selected;
  const allSnapshots = (results?.snapshots?.items ?? []).filter((s) => selection.has(snapshotPath(s.id))).length;
  const confirmedGroups = categoryGroups
    .filter((g) => inGoal.includes(g.key) && groupHoldsSelection(g.key, results, selection, restorePoints))
    .map((g) => g.key);
  const selectedElsewhere = categoryGroups
    .filter((g) => !goal?.groups.includes(g.key) && shown(g.key))
    .some((g) => groupHoldsSelection(g.key, results, selection, allSnapshots));
  return { selectedTotal, restorePoints, confirmedGroups, selectedElsewhere };
}

/** " + 2 restore points" after the selected total, or nothing. */
export function restorePointsSuffix(k: number): string {
  return k > 0 ? ` + ${k} restore point${k > 1 ? "s" : ""}` : "";
}

export function scopeNote(count: number): string {
  return count > 0 ? `across ${count === 1 ? "1 category" : `${count} categories`}` : "";
}

export function cleanButtonLabel(selectedTotal: number, restorePoints: number): string {
  if (selectedTotal > 0) return `Clean ${formatBytes(selectedTotal)}`;
  if (restorePoints > 0) return `Clean ${restorePoints} Restore Point${restorePoints > 1 ? "s" : ""}`;
  return "Clean Selected";
}
