// Runs of automatic cleanup happen in the host, often while the window is closed: the host keeps
// each one until the page takes it, at start and after each run, and every run taken joins the
// Cleaning History at its own time.
import { useEffect, type Dispatch } from "react";
import { stopListening } from "../host/bridge";
import type { BackgroundHost } from "../host/host";
import { autoCleanEntry } from "../lib/storage";
import type { MainAction } from "./mainState";

export function useAutoCleanHistory(background: BackgroundHost | null, dispatch: Dispatch<MainAction>) {
  useEffect(() => {
    if (!background) return;
    // A run taken is never answered again, so it is listed even when its answer comes late.
    const take = () =>
      background.takeAutoCleanRuns().then(
        (runs) => {
          for (const run of runs) dispatch({ type: "historyEntryAdded", entry: autoCleanEntry(run) });
        },
        (error: unknown) => console.warn("Could not take the runs of automatic cleanup:", error),
      );
    void take();
    const stops = [background.onAutoCleanFinished(() => void take())];
    return () => stopListening(stops);
  }, [background, dispatch]);
}
