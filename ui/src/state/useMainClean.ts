// The clean flow as the main view wires it: its results and history go to the shared state, the
// explorer hears of what left the disk, and "Done" leads back to where the clean was picked.
import { useRef, type Dispatch } from "react";
import { emptiedBinEntry, historyEntryOf } from "../lib/storage";
import type { MainAction, MainState } from "./mainState";
import { useCleanFlow } from "./useCleanFlow";
import type { useExplorer } from "./useExplorer";
import type { View } from "./views";

interface MainCleanOptions {
  latest: { readonly current: MainState };
  dispatch: Dispatch<MainAction>;
  setView(view: View): void;
  showError(text: string): void;
  explorer: ReturnType<typeof useExplorer>;
  refreshDiskStatus(): Promise<void>;
}

export function useMainClean({ latest, dispatch, setView, showError, explorer, refreshDiskStatus }: MainCleanOptions) {
  const doneView = useRef<View>("dashboard");
  const cleanFlow = useCleanFlow({
    context: () => latest.current,
    setView,
    showError,
    onTrimmed: (trimmed) => dispatch({ type: "resultsTrimmed", trimmed }),
    recordHistory(paths, trashPaths, answer) {
      const entry = historyEntryOf(paths, trashPaths, answer, new Date());
      if (entry) dispatch({ type: "historyEntryAdded", entry });
    },
    recordEmptiedBin(freed) {
      dispatch({ type: "historyEntryAdded", entry: emptiedBinEntry(freed, new Date()) });
    },
    onExplorerCleaned() {
      explorer.clearPicks();
      void explorer.openFolder(explorer.state.path);
      doneView.current = "explorer";
    },
    onResultsCleaned() {
      explorer.markStale();
      doneView.current = "dashboard";
    },
    refreshDiskStatus,
  });
  return { ...cleanFlow, done: () => setView(doneView.current) };
}
