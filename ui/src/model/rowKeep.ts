// What Keep on a result row stores. A row that is one tool's own folder keeps that folder, so nothing
// the tool writes there later is offered again. A row that gathers what it found in a folder others
// share (AppData, Temp, Downloads, a project) keeps only what it lists: keeping that folder would
// hide every other row found in it, and what turns up there later may still be offered.
import { ancestorKeys, pathKey, withinAny } from "./countOnce";
import { fileSourceKeys, itemSourceKeys, type ItemSourceKey, type ScanItem, type ScanResults } from "./records";

export interface RowKeep {
  paths: string[];
  /** The row's folder is kept whole; else only the paths the row lists. */
  wholeFolder: boolean;
}

/** Lists whose rows gather their findings from a folder the user and other programs share. */
const gatheringLists: ReadonlySet<ItemSourceKey> = new Set([
  "appLeftovers",
  "downloadsClutter",
  "projectDeps",
  "buildArtifacts",
  "duplicates",
]);

/** Rows among the tools' own folders whose folder every program writes in. */
const gatheringRows: ReadonlySet<string> = new Set(["User Temp", "Windows Temp"]);

/** Whether anything but `owner` is found at or below a folder. */
export type OthersFoundIn = (folder: string, owner: object) => boolean;

/**
 * A test over every finding of the scan, each row and each file, whatever goal shows it:
 *   rows "Chrome Cache" and "Chrome Recovery Dumps" both in "...\\User Data" => each finds the other there
 */
export function othersFoundIn(results: ScanResults): OthersFoundIn {
  const found = new Map<string, Set<object>>();
  const add = (owner: object, path: string) => {
    const key = pathKey(path);
    for (const folder of [key, ...ancestorKeys(key)]) {
      const owners = found.get(folder) ?? new Set<object>();
      owners.add(owner);
      found.set(folder, owners);
    }
  };
  for (const key of itemSourceKeys) {
    for (const item of results[key]?.items ?? []) {
      add(item, item.path);
      for (const sub of item.subItems) add(item, sub.path);
    }
  }
  for (const key of fileSourceKeys) for (const entry of results[key]?.items ?? []) add(entry, entry.path);
  return (folder, owner) => [...(found.get(pathKey(folder)) ?? [])].some((other) => other !== owner);
}

/** What a row lists: its selection paths, or its own path when that is the finding. */
export function offeredPaths(row: { path: string; paths: readonly string[] }): string[] {
  if (row.paths.length > 0) return [...row.paths];
  return row.path ? [row.path] : [];
}

/** The item's folder is kept when it holds all the row lists and nothing another row offers. */
export function rowKeep(source: ItemSourceKey, item: ScanItem, paths: string[], othersIn: OthersFoundIn): RowKeep {
  const offered = offeredPaths({ path: item.path, paths });
  const ownFolder =
    Boolean(item.path) &&
    !gatheringLists.has(source) &&
    !(source === "systemJunk" && gatheringRows.has(item.categoryName)) &&
    offered.every(withinAny([item.path])) &&
    !othersIn(item.path, item);
  return ownFolder ? { paths: [item.path], wholeFolder: true } : { paths: offered, wholeFolder: false };
}
