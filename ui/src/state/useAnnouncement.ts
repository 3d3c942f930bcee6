// What the live region says: the scan's step while it runs, then once per change of view a scan's
// result when its view gives way and a clean's on success. Worked out while the new view renders,
// so the region never holds the sentence before it for a frame after the view has changed.
import { useState } from "react";
import { cleanDoneAnnouncement, scanDoneAnnouncement, scanStepAnnouncement } from "../model/announcements";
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
  const [said, setSaid] = useState({ view, text: "" });
  if (said.view !== view) {
    let text = said.text;
    if (said.view === "scanning" && results) text = scanDoneAnnouncement(safeToClean);
    if (view === "success") text = cleanDoneAnnouncement(outcome);
    setSaid({ view, text });
  }
  return view === "scanning" ? scanStepAnnouncement(progress, scanSnapshots) : said.text;
}
