// The one root component: the sidebar, the header and the current view, with the overlays. All
// shared state lives in one reducer (state/mainState.ts); the flows report through its actions.
import { useCallback, useEffect, useReducer, useRef, useState } from "react";
import { errorText, inAppHost } from "./host/bridge";
import { useHost } from "./host/HostContext";
import {
  historyEntryOf,
  isFlagSet,
  keepPathsOf,
  sessionKeys,
  setFlag,
  storageKeys,
  writeCleanHistory,
  writeScanSettings,
  writeSessionResults,
  writeSessionSelection,
} from "./lib/storage";
import { goalByKey, goalOfGroup, type CategoryGroup, type GoalKey } from "./model/groups";
import { isKept } from "./model/keepList";
import { pickedEntries } from "./model/explorer";
import { dashboardFigures } from "./model/dashboard";
import { mainReducer, restoredMainState, type NoticeState } from "./state/mainState";
import type { View } from "./state/views";
import { useBackgroundStatus } from "./state/useBackgroundStatus";
import { useLatest } from "./state/useLatest";
import { useScanFlow } from "./state/useScanFlow";
import { useUpdates } from "./state/useUpdates";
import { appUpdater } from "./host/updater";
import { useCleanFlow } from "./state/useCleanFlow";
import { useExplorer } from "./state/useExplorer";
import { useTheme } from "./state/useTheme";
import { CleanConfirm, ExplorerCleanConfirm, RunningAppsWarning } from "./components/CleanDialogs";
import { CleaningView, SuccessView } from "./components/CleanViews";
import { Dashboard } from "./components/Dashboard";
import { ExplorerView } from "./components/ExplorerView";
import { DiskPicker } from "./components/DiskPicker";
import { Header } from "./components/Header";
import { Notice } from "./components/Notice";
import { ResultsView } from "./components/ResultsView";
import { ScanningView } from "./components/ScanningView";
import { Sidebar } from "./components/Sidebar";
import { SettingsView } from "./components/settings/SettingsView";
import { TourOverlay } from "./components/TourOverlay";
import { UpdateNotice } from "./components/UpdateNotice";

// Only the program's window has the shell's updater; the page in a browser checks for none.
const updater = inAppHost() ? appUpdater : null;

// The very first start: the tour has not been seen and no settings were ever stored.
function firstStart(): boolean {
  return !isFlagSet(storageKeys.tourSeen) && localStorage.getItem(storageKeys.settings) === null;
}

const noticeLifetimeMs = 7000;

const viewTitles: Record<Exclude<View, "results">, [string, string | null]> = {
  dashboard: ["Dashboard", "What is taking space, and what is safe to clean"],
  scanning: ["Scanning", "Analyzing system folders and detecting junk files"],
  cleaning: ["Cleaning...", "Removing selected temporary files and logs"],
  success: ["Cleanup Completed", null],
  explorer: ["Explore Disk", "Step into the biggest folders to find what the scanners don’t know to look for"],
  settings: ["Settings & Safety", "Configure paths and understand safety measures"],
};

export function MainView() {
  const host = useHost();
  const [state, dispatch] = useReducer(mainReducer, undefined, restoredMainState);
  const { view, group, goal, disk, results, selection, settings, history, notice, picker } = state;
  const latest = useLatest(state);
  const [tourOpen, setTourOpen] = useState(firstStart);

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

  const setView = useCallback((next: View) => dispatch({ type: "viewChanged", view: next }), []);
  const showNotice = useCallback(
    (kind: NoticeState["kind"], text: string) => dispatch({ type: "noticeShown", kind, text }),
    [],
  );
  const showError = useCallback((text: string) => showNotice("error", text), [showNotice]);

  useEffect(() => {
    if (!notice) return;
    const timer = window.setTimeout(() => dispatch({ type: "noticeDismissed" }), noticeLifetimeMs);
    return () => window.clearTimeout(timer);
  }, [notice]);

  const refreshDiskStatus = useCallback(async () => {
    try {
      dispatch({ type: "diskStatusRead", disk: await host.diskStatus() });
    } catch (error) {
      console.error("Failed to fetch disk status:", error);
    }
  }, [host]);
  useEffect(() => {
    void refreshDiskStatus();
  }, [refreshDiskStatus]);

  const { theme, chooseTheme } = useTheme();

  // Read once: the support mails, the updates card and the automatic update check need it.
  const [version, setVersion] = useState("");
  useEffect(() => {
    void host.appVersion().then(setVersion);
  }, [host]);

  const keepPaths = keepPathsOf(settings);
  const background = useBackgroundStatus({
    showError,
    keepPaths,
    onFirstMonitorConfig: (config) => dispatch({ type: "keepListSeeded", keepPaths: config.keepPaths }),
  });
  // The host's auto-clean works with the page's Keep List: sent once the settings are known, and
  // again on every change of the list.
  const monitorLoaded = background.monitorSettings !== null;
  const { updateAutoClean } = background;
  useEffect(() => {
    if (monitorLoaded) void updateAutoClean({});
  }, [monitorLoaded, settings.keepPaths, updateAutoClean]);

  const explorer = useExplorer();

  const updates = useUpdates(updater, version);

  const scan = useScanFlow({
    onStart() {
      dispatch({ type: "scanStarted" });
      sessionStorage.removeItem(sessionKeys.scanResults);
      sessionStorage.removeItem(sessionKeys.selectedPaths);
    },
    onResults(found) {
      dispatch({ type: "scanFinished", results: found });
    },
    onFailed(error) {
      const text = errorText(error);
      if (text !== "cancelled") {
        console.error("Scan failed:", error);
        showError(`Scan failed: ${text}`);
      }
      dispatch({ type: "scanFailed" });
    },
    onCancelled() {
      dispatch({ type: "scanCancelled" });
    },
  });

  const runScan = useCallback(() => {
    scan.runScan({
      skipNodeModules: settings.skipNodeModules !== false,
      scanSnapshots: settings.scanSnapshots === true,
      keepPaths: keepPathsOf(settings),
    });
  }, [scan, settings]);

  const startScanFlow = useCallback(async () => {
    // One scan at a time: while one runs, starting again shows it instead of racing it.
    if (scan.isRunning()) return setView("scanning");
    let volumes;
    try {
      volumes = await host.volumes();
    } catch (error) {
      console.error("Could not list disks:", error);
      return runScan();
    }
    if (volumes.length > 1) return dispatch({ type: "pickerOpened", volumes });
    runScan();
  }, [scan, host, runScan, setView]);

  const startFromPicker = useCallback(async () => {
    if (!picker) return;
    dispatch({ type: "pickerClosed" });
    try {
      await host.selectVolumes([...picker.selected]);
    } catch (error) {
      console.error("Could not save disk selection:", error);
      showError(`Could not apply the disk selection: ${errorText(error)}`);
    }
    runScan();
  }, [picker, host, runScan, showError]);

  const closeTour = useCallback(() => {
    setFlag(storageKeys.tourSeen);
    setTourOpen(false);
  }, []);
  const finishTour = useCallback(() => {
    closeTour();
    if (!results) void startScanFlow();
  }, [closeTour, results, startScanFlow]);
  const startTour = useCallback(() => {
    setView("dashboard");
    setTourOpen(true);
  }, [setView]);

  const answerMonitorOffer = useCallback(() => {
    setFlag(storageKeys.monitorIntroSeen);
    dispatch({ type: "monitorOfferAnswered" });
  }, []);

  const openGoal = useCallback((key: GoalKey) => dispatch({ type: "goalOpened", goal: key, group: null }), []);

  const openCard = useCallback(
    (card: CategoryGroup) => {
      if (!results) return void startScanFlow();
      const owner = goalOfGroup(card.key);
      if (owner) dispatch({ type: "goalOpened", goal: owner.key, group: card.key });
    },
    [results, startScanFlow],
  );

  const cleanFlow = useCleanFlow({
    context: () => latest.current,
    setView,
    showError,
    onTrimmed: (trimmed) => dispatch({ type: "resultsTrimmed", trimmed }),
    recordHistory(paths, trashPaths, answer) {
      const entry = historyEntryOf(paths, trashPaths, answer, new Date());
      if (entry) dispatch({ type: "historyEntryAdded", entry });
    },
    onExplorerCleaned() {
      explorer.clearPicks();
      void explorer.openFolder(explorer.state.path);
    },
    refreshDiskStatus,
  });

  const figures = dashboardFigures(results);
  const [title, subtitle] =
    view === "results" ? [goalByKey(goal)!.label, goalByKey(goal)!.description] : viewTitles[view];
  const openExplorer = host.explorer
    ? () => {
        setView("explorer");
        void explorer.open();
      }
    : undefined;
  const copyHistory = (text: string) =>
    navigator.clipboard.writeText(text).then(
      () => showNotice("info", "Copied the list of removed files."),
      () => showError("Could not copy to the clipboard. Select the list above and copy it by hand."),
    );
  const openLink = (url: string) =>
    host.openExternalUrl(url).catch((error: unknown) => console.error("Could not open link:", error));
  // What lies behind an open dialog can be neither clicked nor reached with Tab.
  const dialogOpen = Boolean(cleanFlow.confirmation || cleanFlow.warning || picker);

  return (
    <div className="app-container">
      <Sidebar
        view={view}
        goal={goal}
        goalSizes={results ? figures.goalSizes : null}
        inert={dialogOpen}
        onView={setView}
        onGoal={openGoal}
        onExplorer={openExplorer}
      />
      <main className="main-panel" inert={dialogOpen} tabIndex={-1}>
        <Header
          title={title}
          subtitle={subtitle}
          disk={disk}
          results={results}
          safeToClean={figures.safeToClean}
          indexing={background.indexing}
        />
        <div className={`panel-content view-${view}`}>
          {view === "dashboard" && (
            <Dashboard
              results={results}
              showMonitorOffer={host.background !== null && !state.monitorIntroSeen && !background.monitoring}
              onMonitorNotNow={answerMonitorOffer}
              onMonitorEnable={() => {
                void background.setMonitoring(true);
                answerMonitorOffer();
              }}
              onStartScan={() => void startScanFlow()}
              onReview={() => setView("results")}
              onCard={openCard}
            />
          )}
          {view === "scanning" && (
            <ScanningView
              progress={scan.progress}
              scanSnapshots={settings.scanSnapshots === true}
              onCancel={scan.cancelScan}
            />
          )}
          {view === "results" && (
            <ResultsView
              goal={goal}
              results={results}
              selection={selection}
              groupFilter={state.groupFilter}
              query={state.query}
              onQuery={(query) => dispatch({ type: "queryChanged", query })}
              onSelectGroup={(key) => dispatch({ type: "groupSelected", group: key })}
              onTogglePath={(path) => dispatch({ type: "pathToggled", path })}
              onToggleRows={(paths, on) => dispatch({ type: "pathsSet", paths, on })}
              onKeep={(path) => dispatch({ type: "pathKept", path })}
              onExplore={openExplorer}
              onClean={cleanFlow.openConfirmation}
              onToggleFilter={(key) => dispatch({ type: "filterToggled", group: key })}
              onStartScan={() => {
                dispatch({ type: "goalTargetSet", target: { goal, groupKey: null } });
                void startScanFlow();
              }}
              onBack={() => setView("dashboard")}
            />
          )}
          {view === "explorer" && (
            <ExplorerView
              explorer={explorer.state}
              isKept={(path) => isKept(keepPaths, path)}
              onOpenFolder={(path) => void explorer.openFolder(path)}
              onTogglePick={explorer.togglePick}
              onKeep={(path) => dispatch({ type: "pathKept", path })}
              onClearPicks={explorer.clearPicks}
              onCleanPicks={() =>
                cleanFlow.openExplorerConfirmation(pickedEntries(explorer.state.entries, explorer.state.picks))
              }
            />
          )}
          {view === "settings" && (
            <SettingsView
              theme={theme}
              onTheme={chooseTheme}
              settings={settings}
              onSafetySwitch={(field, on) => dispatch({ type: "settingSwitched", field, on })}
              onUnkeep={(path) => dispatch({ type: "pathUnkept", path })}
              background={background}
              history={history}
              historyUnreadable={state.historyUnreadable}
              onCopyHistory={(text) => void copyHistory(text)}
              version={version}
              lastError={state.lastError}
              onOpenLink={(url) => void openLink(url)}
              onStartTour={startTour}
              updates={updates}
            />
          )}
          {view === "cleaning" && <CleaningView cleaning={cleanFlow.cleaning} />}
          {view === "success" && (
            <SuccessView
              outcome={cleanFlow.outcome}
              disk={disk}
              emptying={cleanFlow.emptying}
              onEmptyBin={() => void cleanFlow.emptyBin()}
              onDone={() => setView("dashboard")}
            />
          )}
        </div>
      </main>
      {tourOpen && (
        <TourOverlay
          hasExplorer={host.explorer !== null}
          layoutKey={view}
          finishLabel={results ? "Done" : "Start my first scan"}
          onFinish={finishTour}
          onClose={closeTour}
        />
      )}
      {notice && <Notice key={notice.serial} notice={notice} onDismiss={() => dispatch({ type: "noticeDismissed" })} />}
      {updates.notice && (
        <UpdateNotice
          notice={updates.notice}
          onRestart={() => void updates.restartToUpdate()}
          onDismiss={updates.dismissNotice}
        />
      )}
      {cleanFlow.confirmation?.source === "explorer" && (
        <ExplorerCleanConfirm
          confirmation={cleanFlow.confirmation}
          onCancel={cleanFlow.closeConfirmation}
          onClean={cleanFlow.confirm}
        />
      )}
      {cleanFlow.confirmation?.source === "results" && (
        <CleanConfirm
          goalLabel={goalByKey(cleanFlow.confirmation.goal)!.label}
          confirmation={cleanFlow.confirmation}
          onCancel={cleanFlow.closeConfirmation}
          onClean={cleanFlow.confirm}
        />
      )}
      {cleanFlow.warning && (
        <RunningAppsWarning
          apps={cleanFlow.warning.apps}
          checking={cleanFlow.warning.checking}
          onCancel={cleanFlow.closeWarning}
          onCheckAgain={cleanFlow.checkAgain}
        />
      )}
      {picker && (
        <DiskPicker
          picker={picker}
          onToggle={(path) => dispatch({ type: "pickerVolumeToggled", path })}
          onClose={() => dispatch({ type: "pickerClosed" })}
          onStart={() => void startFromPicker()}
        />
      )}
    </div>
  );
}
