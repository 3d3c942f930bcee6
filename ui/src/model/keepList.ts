// The Keep List: paths the user never wants offered or touched again. The host applies it; the page
// only keeps it, sends it, and drops what it covers from the selection.

/** "C:\\Games" covers "C:\\Games", "C:\\Games\\save" and "C:\\Games/save", but not "C:\\Games2" or "c:\\games". */
export function isUnder(path: string, entry: string): boolean {
  if (path === entry) return true;
  if (!path.startsWith(entry)) return false;
  const next = path[entry.length];
  return next === "\\" || next === "/";
}

export function isKept(keepPaths: readonly string[], path: string): boolean {
  return keepPaths.some((entry) => isUnder(path, entry));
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
