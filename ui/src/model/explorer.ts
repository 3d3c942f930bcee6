// The disk explorer's folder arithmetic and what its view shows of a listing. Pure functions over
// path texts as the host gave them. A Windows path (one with a drive or a "\") takes either
// separator and is shown and navigated with "\" only; any other path uses "/".
import { withinAny } from "./countOnce";
import type { SubItem } from "./records";

const driveDesignator = /^[A-Za-z]:$/;

function separatorOf(path: string): string {
  return path.includes("\\") || /^[A-Za-z]:/.test(path) ? "\\" : "/";
}

/** Where the last separator of the path stands, or -1. */
function lastSeparator(path: string, separator: string): number {
  return separator === "\\" ? Math.max(path.lastIndexOf("\\"), path.lastIndexOf("/")) : path.lastIndexOf("/");
}

function splitPath(path: string, separator: string): string[] {
  return path.split(separator === "\\" ? /[\\/]/ : "/");
}

/** A bare designator means its drive's root: "D:" => "D:\". */
function rootOfDesignator(path: string, separator: string): string {
  return driveDesignator.test(path) ? `${path}${separator}` : path;
}

/** "D:\Games" => "D:\"; "C:\Users\me\Old" => "C:\Users\me"; "C:\pip/cache" => "C:\pip"; "/Users" => "/". */
export function parentFolder(path: string): string {
  const separator = separatorOf(path);
  const parent = path.slice(0, lastSeparator(path, separator));
  if (parent === "") return separator;
  return rootOfDesignator(parent, separator);
}

export interface Crumb {
  label: string;
  path: string;
  /** Inside one of the roots: a folder the explorer can open. Every crumb is, while the roots are unknown. */
  managed: boolean;
}

/**
 * "C:\Users\me" => C: (C:\), Users (C:\Users), me (C:\Users\me); "C:\pip/cache" => C:, pip,
 * cache (C:\pip\cache); "/Users/me" => Users (/Users), me (/Users/me).
 * With the roots ["C:\Users\me", "D:\"] only "me" of the first is managed.
 */
export function explorerCrumbs(path: string, roots: readonly string[] = []): Crumb[] {
  const separator = separatorOf(path);
  const lead = path.startsWith(separator) ? separator : "";
  const pieces = splitPath(path, separator).filter((piece) => piece !== "");
  const inRoots = withinAny(roots);
  return pieces.map((label, k) => {
    const joined = lead + pieces.slice(0, k + 1).join(separator);
    const crumb = k === 0 ? rootOfDesignator(joined, separator) : joined;
    return { label, path: crumb, managed: roots.length === 0 || inRoots(crumb) };
  });
}

/** Bar widths in percent of the track, against the first (largest) entry; never under 2. */
export function barWidths(entries: readonly SubItem[]): number[] {
  const reference = entries[0]?.size || 1;
  return entries.map((entry) => Math.max(2, (entry.size / reference) * 100));
}

export const isFolder = (entry: SubItem) => entry.type === "directory";

/** The picked entries of a listing, in the listing's order. */
export function pickedEntries(entries: readonly SubItem[], picks: ReadonlySet<string>): SubItem[] {
  return entries.filter((entry) => picks.has(entry.path));
}

/** The picks that still stand in a new listing: a pick is never kept for a row no longer on screen. */
export function picksWithin(picks: ReadonlySet<string>, entries: readonly SubItem[]): Set<string> {
  return new Set(entries.map((entry) => entry.path).filter((path) => picks.has(path)));
}

export interface ExploreProgress {
  path: string;
  bytes: number;
  seconds: number;
}

/** One "explore-progress" event over the progress shown: an empty path or no bytes keep the last ones. */
export function withExploreEvent(
  progress: ExploreProgress,
  event: { path?: string; bytesScanned?: number } | null,
): ExploreProgress {
  return {
    path: event?.path || progress.path,
    bytes: event?.bytesScanned || progress.bytes,
    seconds: progress.seconds,
  };
}

/** After this long a live listing says that large folders take a while the first time. */
export const slowListingSeconds = 20;
