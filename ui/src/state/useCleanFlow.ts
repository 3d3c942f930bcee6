// From the Clean button to the success view: the duplicate rule, the confirmation, the check for
// running apps, the clean with its progress, the trimmed results and the history entry.
import { useCallback, useRef, useState } from "react";
import { errorText } from "../host/bridge";
import { useHost } from "../host/HostContext";
import { keepPathsOf, type ScanSettings } from "../lib/storage";
import {
  cleanConfirmation,
  cleanPlan,
  duplicateSetName,
  explorerConfirmation,
  runningAppCandidates,
  trimAfterClean,
  type CleanConfirmation,
  type CleaningState,
  type CleanPlan,
  type ExplorerConfirmation,
  type CleanOutcome,
  type Trimmed,
} from "../model/clean";
import { fullyTickedDuplicate, type GoalKey } from "../model/groups";
import type { CleanError, CleanResult, DiskStatus, ScanResults, SubItem } from "../model/records";
import { useLatest } from "./useLatest";
import type { View } from "./views";

/** The cleaning view stays at least this long, so a quick clean is seen to happen. */
export const minimumCleaningMs = 600;

export interface CleanContext {
  goal: GoalKey;
  results: ScanResults | null;
  selection: ReadonlySet<string>;
  settings: ScanSettings;
  disk: DiskStatus;
}

export interface CleanFlowHandlers {
  context(): CleanContext;
  setView(view: View): void;
  showError(text: string): void;
  onTrimmed(trimmed: Trimmed): void;
  recordHistory(paths: string[], trashPaths: string[], answer: CleanResult): void;
  /** After a clean picked in the explorer: what it removed must leave the listing and the picks. */
  onExplorerCleaned(): void;
  refreshDiskStatus(): Promise<void>;
}

const idleCleaning: CleaningState = { status: "", path: "", current: 0, total: 0, bytes: 0 };
const noOutcome: CleanOutcome = { freed: 0, trashed: 0, freeBefore: 0, errors: [] };

const delay = (ms: number) => new Promise<void>((resolve) => window.setTimeout(resolve, ms));

export function useCleanFlow(handlers: CleanFlowHandlers) {
  const host = useHost();
  const latest = useLatest(handlers);
  // Fixed when the confirmation opens: a goal chosen meanwhile in the sidebar changes what is
  // shown, never what the confirmed clean removes.
  const confirmedGoal = useRef<GoalKey>("cleanup");
  // Set while the confirmed clean came from the explorer: its paths, fixed when the dialog opened.
  const explorerPlan = useRef<CleanPlan | null>(null);
  const [confirmation, setConfirmation] = useState<CleanConfirmation | ExplorerConfirmation | null>(null);
  const [warning, setWarning] = useState<{ apps: string[]; checking: boolean } | null>(null);
  const [cleaning, setCleaning] = useState<CleaningState>(idleCleaning);
  const [outcome, setOutcome] = useState<CleanOutcome>(noOutcome);
  const [emptying, setEmptying] = useState(false);

  const openConfirmation = useCallback(() => {
    const { goal, results, selection } = latest.current.context();
    if (!results) return;
    const duplicate = fullyTickedDuplicate(results, selection);
    if (duplicate) {
      latest.current.showError(
        `Keep at least one copy of ${duplicateSetName(duplicate)}. Untick one copy, then clean again.`,
      );
      return;
    }
    confirmedGoal.current = goal;
    explorerPlan.current = null;
    setConfirmation(cleanConfirmation(goal, results, selection));
  }, [latest]);

  const openExplorerConfirmation = useCallback((picked: SubItem[]) => {
    if (picked.length === 0) return;
    const opened = explorerConfirmation(picked);
    explorerPlan.current = opened.plan;
    setConfirmation(opened);
  }, []);

  const clean = useCallback(async () => {
    const h = latest.current;
    const { results, selection, settings, disk } = h.context();
    const fromExplorer = explorerPlan.current;
    if (!results && !fromExplorer) return;
    h.setView("cleaning");
    setCleaning({ status: "Preparing to clean...", path: "", current: 0, total: 0, bytes: 0 });
    setOutcome({ ...noOutcome, freeBefore: disk.free });
    const plan = fromExplorer ?? cleanPlan(confirmedGoal.current, results!, selection);
    const started = Date.now();
    // A failed clean goes back to where it was started, with everything there as it was.
    const fail = (error: unknown) => {
      console.error("Clean failed:", error);
      h.showError(`Failed to clean files: ${errorText(error)}`);
      h.setView(fromExplorer ? "explorer" : "results");
    };

    let answer: CleanResult = { success: true, reclaimedBytes: 0, trashedBytes: 0, untouchedPaths: [], errors: [] };
    if (plan.paths.length > 0) {
      setCleaning({ status: "Removing selected files...", path: "", current: 0, total: plan.paths.length, bytes: 0 });
      try {
        answer = await host.clean(
          {
            paths: plan.paths,
            trashPaths: plan.trashPaths,
            ignoreSystemWriteFailures: settings.ignoreSystemWriteFailures !== false,
            keepPaths: keepPathsOf(settings),
          },
          (p) =>
            setCleaning((c) => ({
              ...c,
              current: p.current,
              total: p.total,
              path: p.path ?? "",
              bytes: p.bytesReclaimed,
            })),
        );
      } catch (error) {
        return fail(error);
      }
      // Only the product's web API answers a failed clean; the program reports each path instead.
      if (!answer.success) {
        h.showError("Cleanup encountered an error. Nothing was removed.");
        h.setView("results");
        return;
      }
    }

    const errors: CleanError[] = [...(answer.errors ?? [])];
    let removedSnapshots: string[] = [];
    let snapshotFailure: string | null = null;
    if (plan.snapshotIds.length > 0 && host.deleteSnapshots) {
      setCleaning((c) => ({ ...c, status: "Removing local snapshots...", path: "" }));
      try {
        const snapshots = await host.deleteSnapshots(plan.snapshotIds);
        errors.push(...(snapshots.errors ?? []));
        removedSnapshots = plan.snapshotIds;
      } catch (error) {
        // What clean_files already removed is gone: report it, and the restore points apart.
        if (plan.paths.length === 0) return fail(error);
        console.error("Removing restore points failed:", error);
        snapshotFailure = `Restore points were not removed: ${errorText(error)}`;
      }
    }

    const cleaned = (answer.reclaimedBytes ?? 0) + (answer.trashedBytes ?? 0);
    setCleaning((c) => ({
      ...c,
      status: "Finishing up...",
      current: plan.paths.length,
      total: plan.paths.length,
      bytes: Math.max(c.bytes, cleaned),
    }));
    const elapsed = Math.max(0, Date.now() - started);
    if (elapsed < minimumCleaningMs) await delay(minimumCleaningMs - elapsed);

    const freed = answer.reclaimedBytes ?? 0;
    const trashed = answer.trashedBytes ?? 0;
    setOutcome({ freed, trashed, freeBefore: disk.free, errors });
    h.recordHistory(plan.paths, plan.trashPaths, { ...answer, errors });
    if (fromExplorer) latest.current.onExplorerCleaned();
    // The sidebar stays usable while cleaning: trim what the page holds now.
    const now = latest.current.context();
    if (now.results) {
      h.onTrimmed(
        trimAfterClean(now.results, now.selection, plan.paths, removedSnapshots, {
          errors,
          untouchedPaths: answer.untouchedPaths,
        }),
      );
    }
    await h.refreshDiskStatus();
    h.setView("success");
    if (snapshotFailure) h.showError(snapshotFailure);
  }, [latest, host]);

  const check = useCallback(
    async (whenRunning: (apps: string[]) => void) => {
      const { results, selection } = latest.current.context();
      // What was picked by hand in the explorer is the user's own: no app cache to close first.
      const names =
        results && !explorerPlan.current ? runningAppCandidates(confirmedGoal.current, results, selection) : [];
      if (names.length === 0) return void clean();
      let apps: string[] = [];
      try {
        apps = await host.runningApps(names);
      } catch (error) {
        console.error("Could not check running apps:", error);
      }
      if (apps.length === 0) {
        setWarning(null);
        return void clean();
      }
      whenRunning(apps);
    },
    [latest, clean, host],
  );

  const confirm = useCallback(() => {
    setConfirmation(null);
    void check((apps) => setWarning({ apps, checking: false }));
  }, [check]);

  const checkAgain = useCallback(() => {
    setWarning((w) => w && { ...w, checking: true });
    void check((apps) => setWarning({ apps, checking: false }));
  }, [check]);

  const emptyBin = useCallback(async () => {
    setEmptying(true);
    try {
      const freed = await host.emptyTrash();
      setOutcome((o) => ({ ...o, freed: o.freed + freed, trashed: 0 }));
      await latest.current.refreshDiskStatus();
    } catch (error) {
      latest.current.showError(errorText(error));
    } finally {
      setEmptying(false);
    }
  }, [latest, host]);

  return {
    confirmation,
    warning,
    cleaning,
    outcome,
    emptying,
    openConfirmation,
    openExplorerConfirmation,
    closeConfirmation: useCallback(() => setConfirmation(null), []),
    confirm,
    closeWarning: useCallback(() => setWarning(null), []),
    checkAgain,
    emptyBin,
  };
}
