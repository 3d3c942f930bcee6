// What a clean of one goal sends, what its confirmation says, and what is left of the results
// afterwards. Pure functions over the results and the selection.
import { formatBytes } from "../lib/format";
import {
  categoryGroups,
  fileListSources,
  goalByKey,
  groupByKey,
  groupSelection,
  isGroupHiddenOnPlatform,
  itemCountText,
  keepsCopyElsewhere,
  leavesNoCopy,
  ownFileSources,
  pickedBytes,
  snapshotPath,
  allSources,
  type CategoryGroup,
  type GoalKey,
} from "./groups";
import {
  itemSourceKeys,
  type CleanError,
  type CleanResult,
  type FileSourceKey,
  type ItemSourceKey,
  type ScanItem,
  type ScanResults,
  type SourceKey,
  type SubItem,
} from "./records";
import {
  bytesInside,
  countedOnce,
  keptFolderOf,
  outermost,
  pathKey,
  sharesInOrder,
  withinAny,
  type Sized,
} from "./countOnce";
import { cleanButtonLabel, goalFigures, restorePointsSuffix } from "./selection";

/** The cleaning view's figures while a clean runs. */
export interface CleaningState {
  status: string;
  path: string;
  current: number;
  total: number;
  /** Deleted and moved to the Recycle Bin so far, counting on inside a large folder. */
  bytes: number;
}

/** What the success view shows of the last clean. */
export interface CleanOutcome {
  freed: number;
  trashed: number;
  /** The items this clean put in the Recycle Bin. */
  trashedCount: number;
  freeBefore: number;
  errors: CleanError[];
  /** Selected paths that were gone before the clean reached them, and what the results showed of them. */
  goneCount: number;
  goneBytes: number;
}

/** Sources of the goal's groups in the goal's order; a group hidden here is never cleaned unseen. */
export function goalSources(goalKey: GoalKey): SourceKey[] {
  return (goalByKey(goalKey)?.groups ?? [])
    .map((key) => groupByKey(key)!)
    .filter((group) => !isGroupHiddenOnPlatform(group))
    .flatMap((group) => group.sources);
}

const isOwnFiles = (key: SourceKey) => ownFileSources.includes(key);
const isFileList = (key: SourceKey) => (fileListSources as SourceKey[]).includes(key);

export interface CleanPlan {
  paths: string[];
  trashPaths: string[];
  snapshotIds: string[];
}

function selectedPathsOf(key: SourceKey, results: ScanResults, selection: ReadonlySet<string>): string[] {
  if (isFileList(key)) {
    return (results[key as FileSourceKey]?.items ?? []).map((e) => e.path).filter((p) => selection.has(p));
  }
  const items = results[key as ItemSourceKey]?.items ?? [];
  // A duplicate set whose every copy is ticked is refused before a clean; never send its last copy.
  const eligible = key === "duplicates" ? items.filter((item) => !leavesNoCopy(item, selection)) : items;
  return eligible.flatMap((item) => item.subItems.map((s) => s.path).filter((p) => selection.has(p)));
}

/**
 * A folder picked in two rows, or inside another picked folder, is sent once, as the outermost
 * folder; it goes to the Recycle Bin when anything folded into it would have gone there.
 */
function foldNested(paths: string[], trashPaths: string[]): Pick<CleanPlan, "paths" | "trashPaths"> {
  const kept = outermost(paths.map((path) => ({ path, size: 0 }))).map((entry) => entry.path);
  const folderOf = keptFolderOf(kept);
  const toBin = new Set(trashPaths.map(folderOf));
  return { paths: kept, trashPaths: kept.filter((path) => toBin.has(path)) };
}

/**
 * The paths, the part of them that goes to the Recycle Bin (the user's own files) and the restore
 * points of one goal's selection, in the goal's group order and each group's source order.
 */
export function cleanPlan(goalKey: GoalKey, results: ScanResults, selection: ReadonlySet<string>): CleanPlan {
  const paths: string[] = [];
  const trashPaths: string[] = [];
  let snapshotIds: string[] = [];
  for (const key of goalSources(goalKey)) {
    if (key === "snapshots") {
      snapshotIds = (results.snapshots?.items ?? []).filter((s) => selection.has(snapshotPath(s.id))).map((s) => s.id);
      continue;
    }
    for (const path of selectedPathsOf(key, results, selection)) {
      paths.push(path);
      if (isOwnFiles(key)) trashPaths.push(path);
    }
  }
  return { ...foldNested(paths, trashPaths), snapshotIds };
}

/** Sources whose apps may hold their caches open, in the order their names are checked. */
export const appCacheSources: ItemSourceKey[] = [
  "ideJunk",
  "aiAppJunk",
  "creativeJunk",
  "appJunk",
  "aiJunk",
  "vmImages",
];

/** The display names of the goal's app-cache items that have something selected, each once. */
export function runningAppCandidates(goalKey: GoalKey, results: ScanResults, selection: ReadonlySet<string>): string[] {
  const inGoal = new Set(goalSources(goalKey));
  const names: string[] = [];
  for (const key of appCacheSources) {
    if (!inGoal.has(key)) continue;
    for (const item of results[key]?.items ?? []) {
      if (item.subItems.some((s) => selection.has(s.path)) && !names.includes(item.categoryName)) {
        names.push(item.categoryName);
      }
    }
  }
  return names;
}

export interface ConfirmRow {
  key: string;
  label: string;
  dot: string;
  amount: string;
}

/** The confirmed groups by what their selection comes to: deleted outright, or moved to the Recycle Bin. */
export interface RemovalModes {
  forGood: string[];
  toBin: string[];
}

/** Said of a group whose selection goes both ways (disk images to the bin, Docker's data for good). */
export const partlySuffix = " (some items)";

/**
 * Each confirmed group's words, read off the plan the clean will send, so the review says what the
 * clean does: a row goes to the Recycle Bin when the path sent for it is among the trash paths.
 */
function removalModes(
  groups: readonly CategoryGroup[],
  plan: CleanPlan,
  results: ScanResults,
  selection: ReadonlySet<string>,
): RemovalModes {
  const toBin = new Set(plan.trashPaths);
  const sentAs = keptFolderOf(plan.paths);
  return modesByGroup(groups, (group) => {
    const ways = new Set<boolean>();
    if (group.key === "snapshots") ways.add(false);
    for (const row of groupSelection(group.key, results, selection).picked) {
      const sent = sentAs(row.path);
      if (sent !== undefined) ways.add(toBin.has(sent));
    }
    return ways;
  });
}

/** Each group's label under the ways its rows go (true: to the Recycle Bin), marked when both. */
function modesByGroup(groups: readonly CategoryGroup[], waysOf: (group: CategoryGroup) => Set<boolean>): RemovalModes {
  const modes: RemovalModes = { forGood: [], toBin: [] };
  for (const group of groups) {
    const ways = waysOf(group);
    const label = ways.size > 1 ? `${group.label}${partlySuffix}` : group.label;
    if (ways.has(false)) modes.forGood.push(label);
    if (ways.has(true)) modes.toBin.push(label);
  }
  return modes;
}

/** How many names the review spells out before it counts the rest. */
const unmeasuredNamesShown = 3;

/** The picked folders that hold an unmeasured ".git" or "node_modules", by their own names. */
export function unmeasuredNames(paths: readonly string[]): string {
  const names = paths.map((path) => path.split("\\").filter(Boolean).pop() ?? path);
  const shown = names.slice(0, unmeasuredNamesShown).join(", ");
  const rest = names.length - unmeasuredNamesShown;
  return rest > 0 ? `${shown} and ${rest} more` : shown;
}

/**
 * What a clean of the goal's groups would come to, in the review's words, whatever is ticked:
 * "clutter" => to the bin "Large & Old Files", ..., "VM & Sandbox Images (some items)"; for good
 * "Idle Projects", ..., "VM & Sandbox Images (some items)", ...
 */
export function goalRemovalModes(goalKey: GoalKey): RemovalModes {
  const groups = (goalByKey(goalKey)?.groups ?? [])
    .map((key) => groupByKey(key)!)
    .filter((group) => !isGroupHiddenOnPlatform(group));
  return modesByGroup(groups, (group) => new Set(group.sources.map(isOwnFiles)));
}

export interface CleanConfirmation {
  source: "results";
  /** The goal whose selection the user confirmed: the clean removes that, whatever is shown later. */
  goal: GoalKey;
  modes: RemovalModes;
  /** Picked folders that hold a ".git" or "node_modules" folder left out of their size, each once. */
  unmeasured: string[];
  selectedElsewhere: boolean;
  rows: ConfirmRow[];
  totalText: string;
  cleanLabel: string;
}

export function restorePointsText(k: number): string {
  return `${k} restore point${k > 1 ? "s" : ""}`;
}

export function cleanConfirmation(
  goalKey: GoalKey,
  results: ScanResults,
  selection: ReadonlySet<string>,
): CleanConfirmation {
  const figures = goalFigures(goalKey, results, selection);
  const k = figures.restorePoints;
  const confirmed = categoryGroups.filter((group) => figures.confirmedGroups.includes(group.key));
  // A folder picked in two groups counts in the first of them, so the rows add up to the total.
  const shares = sharesInOrder(
    confirmed.map((group) => groupSelection(group.key, results, selection).picked),
    (lists) => pickedBytes(lists.flat(), results),
  );
  const rows = confirmed.map((group, i) => ({
    key: group.key,
    label: group.label,
    dot: group.dot,
    amount:
      group.key === "snapshots"
        ? restorePointsText(k)
        : group.countOnly
          ? itemCountText(groupSelection(group.key, results, selection).picked.length)
          : formatBytes(shares[i]),
  }));
  const unmeasured = confirmed.flatMap((group) =>
    groupSelection(group.key, results, selection)
      .picked.filter((row) => (row as Partial<SubItem>).holdsUnmeasured)
      .map((row) => row.path),
  );
  const total = figures.selectedTotal;
  const totalText = total === 0 && k > 0 ? restorePointsText(k) : `${formatBytes(total)}${restorePointsSuffix(k)}`;
  const cleanLabel = cleanButtonLabel(total, k);
  return {
    source: "results",
    goal: goalKey,
    modes: removalModes(confirmed, cleanPlan(goalKey, results, selection), results, selection),
    unmeasured: [...new Set(unmeasured)],
    selectedElsewhere: figures.selectedElsewhere,
    rows,
    totalText,
    cleanLabel,
  };
}

/** Entries picked in the explorer: each listed in full, all of them to the Recycle Bin. */
export interface ExplorerConfirmation {
  source: "explorer";
  rows: { path: string; amount: string }[];
  totalText: string;
  cleanLabel: string;
  /** Fixed when the confirmation opens: the clean removes what the dialog listed, whatever is on screen later. */
  plan: CleanPlan;
}

export function explorerConfirmation(picked: readonly SubItem[]): ExplorerConfirmation {
  const total = formatBytes(picked.reduce((sum, entry) => sum + entry.size, 0));
  const paths = picked.map((entry) => entry.path);
  return {
    source: "explorer",
    rows: picked.map((entry) => ({ path: entry.path, amount: formatBytes(entry.size) })),
    totalText: total,
    cleanLabel: `Clean ${total}`,
    plan: { paths, trashPaths: paths, snapshotIds: [] },
  };
}

export interface Trimmed {
  results: ScanResults;
  selection: Set<string>;
}

/** Every row of the results with a size: sub-items and files. */
function sizedRows(results: ScanResults): Sized[] {
  return allSources.flatMap((key): Sized[] => {
    if (key === "snapshots") return [];
    if (isFileList(key)) return results[key as FileSourceKey]?.items ?? [];
    return (results[key as ItemSourceKey]?.items ?? []).flatMap((item) => item.subItems);
  });
}

/** Why less was freed than selected: part of it had gone since the scan. */
export function alreadyGoneText(count: number, bytes: number): string {
  const items = count === 1 ? "1 selected item was" : `${count} selected items were`;
  const size = bytes > 0 ? ` (${formatBytes(bytes)})` : "";
  return `${items} already gone before the clean${size}, so that space was not freed by it.`;
}

/** The bytes the results showed for the paths that were already gone when the clean reached them. */
export function goneBytes(results: ScanResults | null, gonePaths: readonly string[]): number {
  if (!results || gonePaths.length === 0) return 0;
  const gone = new Set(gonePaths);
  const sizes = new Map<string, number>();
  for (const row of sizedRows(results)) {
    if (gone.has(row.path)) sizes.set(row.path, Math.max(sizes.get(row.path) ?? 0, row.size));
  }
  return countedOnce([...sizes].map(([path, size]) => ({ path, size })));
}

/**
 * Drops from the results what this clean removed (sent and not named as failed or untouched),
 * with every row inside a removed folder, shrinks a row whose folder held a removed one, and keeps
 * selected only what failed or was not part of the clean. A row that failed part way shows what
 * is left of it, and so does every row whose folder holds it. With `sentStay` the paths are kept
 * rather than removed: a duplicate set that loses a copy to them keeps that copy, so every other
 * copy can go.
 */
export function trimAfterClean(
  results: ScanResults,
  selection: ReadonlySet<string>,
  sentPaths: readonly string[],
  sentSnapshotIds: readonly string[],
  answer: Pick<CleanResult, "errors" | "untouchedPaths">,
  sentStay = false,
): Trimmed {
  const failed = new Set([...(answer.errors ?? []).map((e) => e.path), ...(answer.untouchedPaths ?? [])]);
  const gonePaths = [...sentPaths, ...sentSnapshotIds.map(snapshotPath)].filter((path) => !failed.has(path));
  const removed = withinAny(gonePaths);
  // What a removed folder held, booked against every row whose folder holds it.
  const sent = new Set(gonePaths);
  const goneByPath = new Map<string, number>();
  for (const row of sizedRows(results)) {
    if (sent.has(row.path)) goneByPath.set(row.path, Math.max(goneByPath.get(row.path) ?? 0, row.size));
  }
  const partlyFreed = new Map<string, number>();
  for (const error of answer.errors ?? []) {
    if (error.path && (error.freedBytes ?? 0) > 0) partlyFreed.set(error.path, error.freedBytes!);
  }
  const inside = bytesInside([...goneByPath, ...partlyFreed].map(([path, size]) => ({ path, size })));
  const shrinkOf = (path: string) => (inside.get(pathKey(path)) ?? 0) + (partlyFreed.get(path) ?? 0);
  const minus = (size: number, by: number) => Math.max(0, size - by);
  const copy = structuredClone(results);

  for (const key of allSources) {
    if (key === "snapshots") {
      if (copy.snapshots) copy.snapshots.items = copy.snapshots.items.filter((s) => !removed(snapshotPath(s.id)));
      continue;
    }
    if (isFileList(key)) {
      const list = copy[key as FileSourceKey];
      if (!list) continue;
      const { gone, emptied } = shrink(list.items, removed, shrinkOf, failed);
      list.items = list.items.filter((e) => !emptied.has(e));
      list.size = minus(list.size, gone);
      continue;
    }
    const category = copy[key as ItemSourceKey];
    if (!category) continue;
    const listed = new Map(category.items.map((item) => [item, item.subItems.length]));
    const copyStays = new Set(category.items.filter(keepsCopyElsewhere));
    for (const item of category.items) {
      const { gone, emptied } = shrink(item.subItems, removed, shrinkOf, failed);
      item.subItems = item.subItems.filter((s) => !emptied.has(s));
      item.size = minus(item.size, gone);
      category.size = minus(category.size, gone);
    }
    category.items = category.items.filter((item) => item.size > 0 || item.subItems.length > 0);
    if (key === "duplicates") {
      const stays = (item: ScanItem) =>
        copyStays.has(item) || (sentStay && item.subItems.length < (listed.get(item) ?? 0));
      category.items = category.items.filter((item) => item.subItems.length >= (stays(item) ? 1 : 2));
      for (const item of category.items) {
        const sizes = item.subItems.map((s) => s.size);
        item.size = sizes.reduce((a, b) => a + b, 0) - (stays(item) ? 0 : Math.max(...sizes));
      }
      category.size = category.items.reduce((sum, item) => sum + item.size, 0);
    }
  }
  regroupShared(copy, removed);
  return { results: copy, selection: new Set([...selection].filter((path) => !removed(path))) };
}

/**
 * Bytes that rows shared, some of those rows now cleaned: they stay shared by the rows that are
 * left, and belong to the last one alone, which now frees them by itself.
 */
function regroupShared(results: ScanResults, removed: (path: string) => boolean): void {
  for (const key of itemSourceKeys) {
    const category = results[key];
    for (const item of category?.items ?? []) {
      if (!item.sharedBytes) continue;
      const still = [];
      for (const shared of item.sharedBytes) {
        const left = shared.paths.filter((path) => !removed(path));
        if (left.length === shared.paths.length) still.push(shared);
        else if (left.length > 1) still.push({ ...shared, paths: left });
        else if (left.length === 1) {
          const row = item.subItems.length === 0 ? item : item.subItems.find((sub) => sub.path === left[0]);
          if (row?.path !== left[0]) continue;
          row.size += shared.size;
          if (row !== item) item.size += shared.size;
          category.size += shared.size;
        }
      }
      if (still.length > 0) item.sharedBytes = still;
      else delete item.sharedBytes;
    }
  }
}

/**
 * Takes off each row what the clean removed of it: all of a removed row, the removed part of a
 * folder that held a removed one. Answers the bytes taken and the rows that are gone: the removed
 * ones and those left with nothing.
 */
function shrink<T extends Sized>(
  rows: T[],
  removed: (path: string) => boolean,
  shrinkOf: (path: string) => number,
  failed: ReadonlySet<string>,
): { gone: number; emptied: Set<T> } {
  let gone = 0;
  const emptied = new Set<T>();
  for (const row of rows) {
    if (removed(row.path)) {
      gone += row.size;
      emptied.add(row);
      continue;
    }
    const by = Math.min(row.size, shrinkOf(row.path));
    if (by === 0) continue;
    row.size -= by;
    gone += by;
    if (row.size === 0 && !failed.has(row.path)) emptied.add(row);
  }
  return { gone, emptied };
}
