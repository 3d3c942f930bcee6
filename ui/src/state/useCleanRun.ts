// The clean itself, once confirmed: the paths to the program with the cleaning view's progress,
// restore points apart, the trimmed results and the history entry, then the success view and its
// Empty Recycle Bin, asked first.
import { useCallback, useState } from "react";
import { errorText } from "../host/bridge";
import { useHost } from "../host/HostContext";
import { keepPathsOf, type ScanSettings } from "../lib/storage";
import {
  cleanPlan,
  goneBytes,
  trimAfterClean,
  type CleaningState,
  type CleanOutcome,
  type CleanPlan,
  type Trimmed,
} from "../model/clean";
import type { GoalKey } from "../model/groups";
import { binPath, movedToBinCount } from "../model/recycleBin";
import type { CleanError, CleanResult, DiskStatus, ScanResults } from "../model/records";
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
  recordEmptiedBin(freed: number): void;
  /** After a clean picked in the explorer: what it removed must leave the listing and the picks. */
  onExplorerCleaned(): void;
  /** After a clean of the results: what it removed may stand in the explorer's last listing. */
  onResultsCleaned(): void;
  refreshDiskStatus(): Promise<void>;
}

/** What the confirmed clean removes: the explorer's picks, or the goal's selection as it stands. */
export interface CleanOrder {
  goal: GoalKey;
  explorerPlan: CleanPlan | null;
}

const idleCleaning: CleaningState = { status: "", path: "", current: 0, total: 0, bytes: 0 };
const noOutcome: CleanOutcome = {
  freed: 0,
  trashed: 0,
  trashedCount: 0,
  freeBefore: 0,
  errors: [],
  goneCount: 0,
  goneBytes: 0,
};

const delay = (ms: number) => new Promise<void>((resolve) => window.setTimeout(resolve, ms));

export function useCleanRun(handlers: CleanFlowHandlers) {
  const host = useHost();
  const latest = useLatest(handlers);
  const [cleaning, setCleaning] = useState<CleaningState>(idleCleaning);
  const [outcome, setOutcome] = useState<CleanOutcome>(noOutcome);
  const [emptying, setEmptying] = useState(false);
  // The question before emptying is open: nothing is emptied until it is answered yes.
  const [askingEmptyBin, setAskingEmptyBin] = useState(false);

  const run = useCallback(
    async ({ goal, explorerPlan: fromExplorer }: CleanOrder) => {
      const h = latest.current;
      const { results, selection, settings, disk } = h.context();
      if (!results && !fromExplorer) return;
      h.setView("cleaning");
      setCleaning({ status: "Preparing to clean...", path: "", current: 0, total: 0, bytes: 0 });
      setOutcome({ ...noOutcome, freeBefore: disk.free });
      const plan = fromExplorer ?? cleanPlan(goal, results!, selection);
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
              // Only the scan's offer has a scan behind it; the explorer's picks are taken as they stand.
              ...(fromExplorer || results?.scanStartedAt === undefined ? {} : { scanStartedAt: results.scanStartedAt }),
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

      const freed = answer.reclaimedBytes ?? 0;
      const trashed = answer.trashedBytes ?? 0;
      setCleaning((c) => ({
        ...c,
        status: "Finishing up...",
        current: plan.paths.length,
        total: plan.paths.length,
        bytes: Math.max(c.bytes, freed + trashed),
      }));
      const elapsed = Math.max(0, Date.now() - started);
      if (elapsed < minimumCleaningMs) await delay(minimumCleaningMs - elapsed);

      const gone = answer.gonePaths ?? [];
      setOutcome({
        freed,
        trashed,
        trashedCount: movedToBinCount(plan.trashPaths, answer),
        freeBefore: disk.free,
        errors,
        goneCount: gone.length,
        goneBytes: goneBytes(h.context().results, gone),
      });
      h.recordHistory(plan.paths, plan.trashPaths, { ...answer, errors });
      if (fromExplorer) latest.current.onExplorerCleaned();
      else latest.current.onResultsCleaned();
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
    },
    [latest, host],
  );

  const emptyBin = useCallback(async () => {
    setAskingEmptyBin(false);
    setEmptying(true);
    try {
      const { freed, left } = await host.emptyTrash();
      // Emptied in part: what went counts and is booked; the rest, this clean's own files perhaps
      // among it, is still in the bin, which can be emptied again.
      setOutcome((o) => ({ ...o, freed: o.freed + freed, ...(left ? {} : { trashed: 0, trashedCount: 0 }) }));
      latest.current.recordEmptiedBin(freed);
      // What the scan found in the bin is gone with it, or shrinks by what went; a later question
      // must not name it again.
      const { results, selection } = latest.current.context();
      const errors = left ? [{ path: binPath, error: left, freedBytes: freed }] : [];
      if (results) latest.current.onTrimmed(trimAfterClean(results, selection, [binPath], [], { errors }));
      await latest.current.refreshDiskStatus();
      if (left) latest.current.showError(left);
    } catch (error) {
      latest.current.showError(errorText(error));
    } finally {
      setEmptying(false);
    }
  }, [latest, host]);

  return {
    cleaning,
    outcome,
    emptying,
    run,
    askingEmptyBin,
    askEmptyBin: useCallback(() => setAskingEmptyBin(true), []),
    cancelEmptyBin: useCallback(() => setAskingEmptyBin(false), []),
    emptyBin,
  };
}
