// What the window's polite status line says aloud: a scan's step as it moves on (not each file it
// looks at), a scan's result and a clean's.
import { formatBytes } from "../lib/format";
import type { CleanOutcome } from "./clean";
import { itemCountText } from "./groups";
import { stepDisplay, type ScanProgressState } from "./scanProgress";

/** "Scanning Developer Junk... Step 3 of 23." */
export function scanStepAnnouncement(progress: ScanProgressState, scanSnapshots: boolean): string {
  const { step, steps } = stepDisplay(progress.stepIndex, scanSnapshots);
  return `${progress.statusText} Step ${step} of ${steps}.`;
}

/** "Scan complete. 5.2 GB safe to clean." */
export function scanDoneAnnouncement(safeToClean: number): string {
  return `Scan complete. ${formatBytes(safeToClean)} safe to clean.`;
}

/** "Cleanup completed. 1.5 GB freed. 2 items were left in place." */
export function cleanDoneAnnouncement({ freed, trashed, errors }: CleanOutcome): string {
  const moved = freed === 0 && trashed > 0;
  const parts = [
    "Cleanup completed.",
    moved ? `${formatBytes(trashed)} moved to the Recycle Bin.` : `${formatBytes(freed)} freed.`,
  ];
  if (!moved && trashed > 0) parts.push(`${formatBytes(trashed)} moved to the Recycle Bin.`);
  if (errors.length > 0)
    parts.push(`${itemCountText(errors.length)} ${errors.length === 1 ? "was" : "were"} left in place.`);
  return parts.join(" ");
}

/** What the success view shows once the Recycle Bin is emptied: "Recycle Bin emptied. 88.3 MB freed." */
export function binEmptiedAnnouncement({ freed }: CleanOutcome): string {
  return `Recycle Bin emptied. ${formatBytes(freed)} freed.`;
}
