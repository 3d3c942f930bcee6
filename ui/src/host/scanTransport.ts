// One scan as the page sees it: status and progress while it runs, then the results or a failure.
import { inAppHost, invoke, listen } from "./bridge";
import { webScan } from "./webApi";
import type { ScanProgress, ScanResults } from "../model/records";

export interface ScanEvents {
  onStatus(text: string): void;
  onProgress(progress: ScanProgress): void;
}

export interface ScanArgs {
  skipNodeModules: boolean;
  scanSnapshots: boolean;
  keepPaths: string[];
}

/** Listens for the scan's own duration, whichever way it ends. */
export async function runHostScan(args: ScanArgs, events: ScanEvents): Promise<ScanResults> {
  if (!inAppHost()) return webScan(args.skipNodeModules, events);
  const stops = await Promise.all([
    listen<ScanProgress>("scan-progress", events.onProgress),
    listen<string>("scan-status", events.onStatus),
  ]);
  try {
    return await invoke<ScanResults>("start_scan", { ...args });
  } finally {
    for (const stop of stops) stop();
  }
}
