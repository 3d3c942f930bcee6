// What the live region says: the scan's step while it runs, then once per change of view a scan's
// result when its view gives way and a clean's on success, and the success view's new figure once
// the Recycle Bin is emptied from it. Worked out while the new view renders,
// so the region never holds the sentence before it for a frame after the view has changed.
import { useState } from "react";
import {
  binEmptiedAnnouncement,
  cleanDoneAnnouncement,
  scanDoneAnnouncement,
  scanStepAnnouncement,
} from "../model/announcements";
import type { CleanOutcome } from "../model/clean";
import type { ScanResults } from "../model/records";
import type { ScanProgressState } from "../model/scanProgress";
import type { View } from "./views";

interface Said {
  view: View;
  results: ScanResults | null;
  safeToClean: number;
  outcome: CleanOutcome;
  progress: ScanProgressState;
  scanSnapshots: boolean;
}

export function useAnnouncement({ view, results, safeToClean, outcome, progress, scanSnapshots }: Said): string {
  const [said, setSaid] = useState({ view, outcome, text: "" });
  if (said.view !== view) {
    let text = said.text;
    if (said.view === "scanning" && results) text = scanDoneAnnouncement(safeToClean);
    if (view === "success") text = cleanDoneAnnouncement(outcome);
    setSaid({ view, outcome, text });
  } else if (view === "success" && said.outcome !== outcome) {
    // The success view's figure changes in place only when the Recycle Bin is emptied from it.
    setSaid({ view, outcome, text: binEmptiedAnnouncement(outcome) });
  }
  return view === "scanning" ? scanStepAnnouncement(progress, scanSnapshots) : said.text;
}
