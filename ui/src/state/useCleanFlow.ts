// From the Clean button to the clean: the duplicate rule, the confirmation, and the check for
// running apps with its warning; the clean itself is useCleanRun's.
import { useCallback, useRef, useState } from "react";
import { useHost } from "../host/HostContext";
import {
  cleanConfirmation,
  explorerConfirmation,
  runningAppCandidates,
  type CleanConfirmation,
  type CleanPlan,
  type ExplorerConfirmation,
} from "../model/clean";
import { duplicateSetName, fullyTickedDuplicate, type GoalKey } from "../model/groups";
import type { SubItem } from "../model/records";
import { useCleanRun, type CleanFlowHandlers } from "./useCleanRun";
import { useLatest } from "./useLatest";

export function useCleanFlow(handlers: CleanFlowHandlers) {
  const host = useHost();
  const latest = useLatest(handlers);
  const { run, ...running } = useCleanRun(handlers);
  // Fixed when the confirmation opens: a goal chosen meanwhile in the sidebar changes what is
  // shown, never what the confirmed clean removes.
  const confirmedGoal = useRef<GoalKey>("cleanup");
  // Set while the confirmed clean came from the explorer: its paths, fixed when the dialog opened.
  const explorerPlan = useRef<CleanPlan | null>(null);
  const [confirmation, setConfirmation] = useState<CleanConfirmation | ExplorerConfirmation | null>(null);
  const [warning, setWarning] = useState<{ apps: string[]; checking: boolean } | null>(null);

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

  const clean = useCallback(() => run({ goal: confirmedGoal.current, explorerPlan: explorerPlan.current }), [run]);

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

  return {
    ...running,
    confirmation,
    warning,
    openConfirmation,
    openExplorerConfirmation,
    closeConfirmation: useCallback(() => setConfirmation(null), []),
    confirm,
    closeWarning: useCallback(() => setWarning(null), []),
    checkAgain,
  };
}
