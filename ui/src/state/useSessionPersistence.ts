// What a reload of the page or the next start finds again: the view, the results and their
// selection for this session; the settings and the Cleaning History for good.
import { useEffect, useRef } from "react";
import {
  sessionKeys,
  writeCleanHistory,
  writeScanSettings,
  writeSessionResults,
  writeSessionSelection,
} from "../lib/storage";
import type { MainState } from "./mainState";

export function useSessionPersistence({ view, group, results, selection, settings, history }: MainState): void {
  useEffect(() => sessionStorage.setItem(sessionKeys.activeTab, view), [view]);
  useEffect(() => sessionStorage.setItem(sessionKeys.resultsTab, group), [group]);
  useEffect(() => writeSessionResults(results), [results]);
  useEffect(() => writeSessionSelection(selection), [selection]);
  // Written whole once the view first shows, so the next start is not a first start.
  useEffect(() => writeScanSettings(settings), [settings]);
  // The history read at start is already stored; only what a clean adds is written.
  const storedHistory = useRef(history);
  useEffect(() => {
    if (history !== storedHistory.current) writeCleanHistory(history);
  }, [history]);
}
