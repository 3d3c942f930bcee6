// Runs of automatic cleanup happen in the host, often while the window is closed: each one the host
// has recorded joins the Cleaning History once the page learns of it, at its own time.
import { useEffect, type Dispatch } from "react";
import { autoCleanEntry } from "../lib/storage";
import type { MonitorConfig } from "../model/records";
import type { MainAction } from "./mainState";

export function useAutoCleanHistory(config: MonitorConfig | null, dispatch: Dispatch<MainAction>) {
  useEffect(() => {
    const entry = config && autoCleanEntry(config);
    if (entry) dispatch({ type: "historyEntryAdded", entry });
  }, [config, dispatch]);
}
