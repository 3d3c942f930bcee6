// The Keep List: paths the user never wants offered or touched again. The host applies it; the page
// only keeps it, sends it, and drops what it covers from the selection.

import { withinAny } from "./countOnce";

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

/** The list with the path appended and the selection without what it covers; null when nothing changes. */
export function keepPath(
  keepPaths: readonly string[],
  selection: ReadonlySet<string>,
  path: string,
): KeepChange | null {
  if (!path || keepPaths.includes(path)) return null;
  return {
    keepPaths: [...keepPaths, path],
    selection: new Set([...selection].filter((selected) => !isUnder(selected, path))),
  };
}

export function unkeepPath(keepPaths: readonly string[], path: string): string[] {
  return keepPaths.filter((entry) => entry !== path);
}
