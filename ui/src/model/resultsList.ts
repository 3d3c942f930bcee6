// What the results list shows of a goal's rows under the filters and the search text.
import type { formatAge, formatBytes } from "../lib/format";
import type { GroupKey, reclaimLabels } from "./groups";
import type { FilterChip, ResultRow } from "./selection";

/** The shared functions the rows draw with. */
export interface RowFunctions {
  formatBytes: typeof formatBytes;
  formatAge: typeof formatAge;
  reclaimLabels: typeof reclaimLabels;
  isWindows: boolean;
}

/** Rows in their order whose group is filtered (when any filter names a chip) and whose name or path holds the text. */
export function visibleRows(
  rows: readonly ResultRow[],
  chips: readonly FilterChip[],
  activeFilters: ReadonlySet<GroupKey>,
  query: string,
): ResultRow[] {
  const counting = new Set(chips.map((c) => c.key).filter((key) => activeFilters.has(key)));
  const text = query.trim().toLowerCase();
  return rows.filter(
    (row) =>
      (counting.size === 0 || counting.has(row.groupKey)) &&
      (text === "" || row.name.toLowerCase().includes(text) || row.path.toLowerCase().includes(text)),
  );
}

/** The paths Select All covers: every visible row's but the user's own large and old files. */
export function selectAllPaths(rows: readonly ResultRow[]): string[] {
  return rows.filter((row) => row.kind !== "file").flatMap((row) => row.paths);
}

export function listNotes(rows: readonly ResultRow[]): string[] {
  const notes: string[] = [];
  if (rows.length === 0) notes.push("No matches.");
  if (rows.some((row) => row.kind !== "snapshot")) {
    notes.push("Every size can be checked yourself: Check copies the command.");
  }
  if (rows.some((row) => row.groupKey === "largeFiles")) {
    notes.push(
      "These are your own files, not app junk — review each one before selecting. Nothing is deleted without your confirmation.",
    );
  }
  if (rows.some((row) => row.groupKey === "leftovers")) {
    notes.push(
      "Leftover files from uninstalled apps are split into Confirmed (fully safe to remove) and Review (needs manual verification). Confirmed items are pre-selected.",
    );
  }
  return notes;
}

/**
 * The expression a user pastes to measure a path themselves. On Windows, for a folder:
 * "{0:N1} GB" -f ((Get-ChildItem -LiteralPath 'C:\x' -Recurse -Force -ErrorAction SilentlyContinue | Measure-Object Length -Sum).Sum / 1GB)
 */
export function sizeCheckCommand(path: string, windows: boolean, isFile: boolean): string {
  if (!windows) {
    const quoted = `'${path.replaceAll("'", "'\\''")}'`;
    return isFile ? `ls -lh ${quoted}` : `du -sh ${quoted}`;
  }
  const literal = path.replaceAll("'", "''");
  const size = isFile
    ? `(Get-Item -LiteralPath '${literal}').Length`
    : `(Get-ChildItem -LiteralPath '${literal}' -Recurse -Force -ErrorAction SilentlyContinue | Measure-Object Length -Sum).Sum`;
  return `"{0:N1} GB" -f (${size} / 1GB)`;
}
