// The Keep List: paths the user never wants offered or touched again. The host applies it; the page
// only keeps it, sends it, and drops what it covers from the selection.

import { trimAfterClean } from "./clean";
import { withinAny } from "./countOnce";
import type { ScanResults } from "./records";
import { offeredPaths } from "./rowKeep";

/**
 * Paths compare as Windows compares them: "C:\\Games" covers "C:\\Games", "c:\\games\\save" and
 * "C:\\Games/save", but not "C:\\Games2". The entries keep the spelling the user gave them.
 */
export function isUnder(path: string, entry: string): boolean {
  return withinAny([entry])(path);
}

export function isKept(keepPaths: readonly string[], path: string): boolean {
  return withinAny(keepPaths)(path);
}

export interface KeepChange {
  keepPaths: string[];
  selection: Set<string>;
}

/** The list with the paths appended and the selection without what they cover; null when nothing changes. */
export function keepPaths(
  keepList: readonly string[],
  selection: ReadonlySet<string>,
  paths: readonly string[],
): KeepChange | null {
  const added = [...new Set(paths)].filter((path) => path && !keepList.includes(path));
  if (added.length === 0) return null;
  return {
    keepPaths: [...keepList, ...added],
    selection: withoutKept(selection, added),
  };
}

/**
 * The results as every total counts them: what the list keeps is no longer on offer, so it leaves
 * the figures at once, as if a clean had taken it, while its rows stay on screen marked kept.
 */
export function resultsLessKept(results: ScanResults | null, keepList: readonly string[]): ScanResults | null {
  if (!results || keepList.length === 0) return results;
  return trimAfterClean(results, new Set(), keepList, [], {}, true).results;
}

export function keepPath(keepList: readonly string[], selection: ReadonlySet<string>, path: string) {
  return keepPaths(keepList, selection, [path]);
}

/** The selection without what the list covers: a kept path can never stay ticked. */
export function withoutKept(selection: ReadonlySet<string>, keepList: readonly string[]): Set<string> {
  const kept = withinAny(keepList);
  return new Set([...selection].filter((selected) => !kept(selected)));
}

/** A row whose every offered path is kept, whether Keep stored its folder or what it lists. */
export function isRowKept(keepList: readonly string[], row: { path: string; paths: readonly string[] }): boolean {
  const offered = offeredPaths(row);
  return offered.length > 0 && offered.every((path) => isKept(keepList, path));
}

export function unkeepPath(keepPaths: readonly string[], path: string): string[] {
  return keepPaths.filter((entry) => entry !== path);
}

/** The feedback once something is kept, named by its row or its last name. */
export function keptNotice(name: string): string {
  return `${name} is on your Keep List: Kelpa won’t offer or remove it again. Settings lists what you keep.`;
}

/** The feedback once a row that gathers from a shared folder kept the `count` items it lists. */
export function keptItemsNotice(name: string, count: number): string {
  const kept = count === 1 ? `The item under ${name} is` : `The ${count} items under ${name} are`;
  const them = count === 1 ? "it" : "them";
  return `${kept} on your Keep List. Kelpa won’t offer or remove ${them} again, but new ones there may still be offered.`;
}

/** The last name in a path, for texts: "C:\\a\\b\\" => "b", "C:\\" => "C:\\". */
export function lastName(path: string): string {
  const names = path.split(/[\\/]/).filter(Boolean);
  return names.length > 1 ? names[names.length - 1] : path;
}
