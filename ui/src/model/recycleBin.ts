// What emptying the Recycle Bin takes, as far as the page knows it: what this clean moved there
// and what the last scan found there. Only the program could count what it holds right now.
import { formatBytes } from "../lib/format";
import { itemCountText } from "./groups";
import type { CleanResult, ScanResults } from "./records";

export const binPath = "recyclebin://all";

/** The trash paths that reached the Recycle Bin: sent, and not named as failed, untouched or gone. */
export function movedToBinCount(
  trashPaths: readonly string[],
  answer: Pick<CleanResult, "errors" | "untouchedPaths" | "gonePaths">,
): number {
  const stayed = new Set([
    ...(answer.errors ?? []).map((e) => e.path),
    ...(answer.untouchedPaths ?? []),
    ...(answer.gonePaths ?? []),
  ]);
  return trashPaths.filter((path) => !stayed.has(path)).length;
}

export interface BinRow {
  label: string;
  amount: string;
}

/**
 * The dialog's rows: what this clean moved, then what the scan found, named as the scan names it
 * ("12 items"). Without a scan there is no second row; a scan that found the bin empty says so.
 */
export function emptyBinRows(movedCount: number, movedBytes: number, results: ScanResults | null): BinRow[] {
  const rows = [
    { label: "Moved there by this clean", amount: `${itemCountText(movedCount)}, ${formatBytes(movedBytes)}` },
  ];
  if (!results) return rows;
  const found = (results.trash?.items ?? []).find((item) => item.path === binPath);
  const amount = found ? `${found.subItems[0]?.name ?? itemCountText(1)}, ${formatBytes(found.size)}` : "Empty";
  return [...rows, { label: "Found there by the last scan", amount }];
}
