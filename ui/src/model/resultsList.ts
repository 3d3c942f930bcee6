// What the results list shows of a goal's rows under the filters and the search text.
import type { formatAge, formatBytes } from "../lib/format";
import type { GroupKey, reclaimLabels } from "./groups";
import type { SubItem } from "./records";
import type { FilterChip, ResultRow } from "./selection";

/** The shared functions the rows draw with. */
export interface RowFunctions {
  formatBytes: typeof formatBytes;
  formatAge: typeof formatAge;
  reclaimLabels: typeof reclaimLabels;
  isWindows: boolean;
}

/**
 * What a sub-row's box is called: its name and where it lies, since names repeat across rows. A
 * name that is a path of its own counts from the folder it starts in.
 * "dist" at "C:\shop\dist" => "dist in C:\shop"; "Default\Cache" at "C:\UD\Default\Cache" => "Default\Cache in C:\UD";
 * "docker://builder" in "Docker Build Cache" => "builder in Docker Build Cache".
 */
export function subItemLabel(sub: Pick<SubItem, "name" | "path">, owner: string): string {
  if (sub.path.includes("://")) return `${sub.name} in ${owner}`;
  const whole = sub.path.length - sub.name.length - 1;
  const own = whole > 0 && sub.path.endsWith(sub.name) && "\\/".includes(sub.path[whole]);
  const cut = own ? whole : Math.max(sub.path.lastIndexOf("\\"), sub.path.lastIndexOf("/"));
  return `${sub.name} in ${cut > 0 ? sub.path.slice(0, cut) : owner}`;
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
  if (rows.some((row) => row.kind !== "snapshot" && sizeCheckCommand(row.path, false, row.kind === "file") !== null)) {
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

// Kelpa counts a file's bytes on disk, never more than its length, and shows them with formatBytes:
// the commands measure and print the same way, so a pasted check agrees with the row.
const windowsSizeOnDisk =
  "if (-not ('Kelpa.SizeOnDisk' -as [type])) { Add-Type -Namespace Kelpa -Name SizeOnDisk -MemberDefinition " +
  "'[DllImport(\"kernel32.dll\", CharSet = CharSet.Unicode)] public static extern uint GetCompressedFileSizeW(string path, out uint high);' }; " +
  "function onDisk($f) { $h = [uint32]0; $l = [Kelpa.SizeOnDisk]::GetCompressedFileSizeW($f.FullName, [ref]$h); " +
  "if ($l -eq [uint32]::MaxValue) { [uint64]$f.Length } else { [math]::Min([uint64]$h * 4294967296 + $l, [uint64]$f.Length) } }";
const windowsFolderSum =
  "$s = [uint64]0; $d = [Collections.Generic.Stack[string]]::new(); $d.Push($p); " +
  "while ($d.Count) { foreach ($e in (Get-ChildItem -LiteralPath $d.Pop() -Force -ErrorAction SilentlyContinue)) { " +
  "if ($e.Attributes -band [IO.FileAttributes]::ReparsePoint) { continue }; " +
  "if ($e.PSIsContainer) { $d.Push($e.FullName) } else { $s += onDisk $e } } }";
const windowsFileSum = "$s = onDisk (Get-Item -LiteralPath $p -Force)";
const windowsPrint =
  "$u = 'B','KB','MB','GB','TB','PB'; $i = 0; while ($i -lt 5 -and $s -ge [math]::Pow(1024, $i + 1)) { $i++ }; " +
  '"$([math]::Round($s / [math]::Pow(1024, $i), 1, [MidpointRounding]::AwayFromZero)) $($u[$i])"';
const posixSumAndPrint =
  'awk \'{ b = $1 * 512; s += (b < $2 ? b : $2) } END { split("B KB MB GB TB PB", u, " "); i = 1; ' +
  'while (i < 6 && s >= 1000 ^ i) i++; print int(s / 1000 ^ (i - 1) * 10 + 0.5) / 10 " " u[i] }\'';

/** Docker's own listing of what a "docker://" row measured; other pseudo-paths have no command. */
const dockerCommands: Record<string, string> = {
  "docker://builder": "docker system df",
  "docker://dangling-images": "docker images --filter dangling=true",
};

/**
 * The command a user pastes to measure a row themselves, printing the size as the row shows it,
 * or null when nothing outside Kelpa can measure it. On Windows, for 'C:\x':
 *   ...; $p = 'C:\x'; <sum of each file's bytes on disk>; <that sum through Kelpa's units> => "1.5 GB"
 * "docker://builder" => "docker system df"; "recyclebin://all" => null
 */
export function sizeCheckCommand(path: string, windows: boolean, isFile: boolean): string | null {
  if (path in dockerCommands) return dockerCommands[path];
  if (path === "" || /^[a-z][a-z-]+:\/\//.test(path)) return null;
  if (!windows) {
    const quoted = `'${path.replaceAll("'", "'\\''")}'`;
    const list = isFile ? `stat -c '%b %s' -- ${quoted}` : `find ${quoted} -xdev -type f -printf '%b %s\\n'`;
    return `${list} | ${posixSumAndPrint}`;
  }
  const literal = `'${path.replaceAll("'", "''")}'`;
  return `${windowsSizeOnDisk}; $p = ${literal}; ${isFile ? windowsFileSum : windowsFolderSum}; ${windowsPrint}`;
}
