// The one root component: the sidebar, the header and the current view, with the overlays. All
// shared state lives in one reducer (state/mainState.ts); the flows, each a hook of its own under
// state/, report through its actions.
import { useCallback, useReducer, useRef, useState } from "react";
import { useHost } from "./host/HostContext";
import { emptiedBinEntry, historyEntryOf, keepPathsOf, setFlag, storageKeys } from "./lib/storage";
import { goalByKey, goalOfGroup, type CategoryGroup, type GoalKey } from "./model/groups";
import { isKept, keptNotice, lastName } from "./model/keepList";
import { pickedEntries } from "./model/explorer";
import { dashboardFigures } from "./model/dashboard";
import { cleanDoneAnnouncement, scanDoneAnnouncement, scanStepAnnouncement } from "./model/announcements";
import { mainReducer, restoredMainState } from "./state/mainState";
import type { View } from "./state/views";
import { useAutoCleanHistory } from "./state/useAutoCleanHistory";
import { useBackgroundStatus } from "./state/useBackgroundStatus";
import { useCleanFlow } from "./state/useCleanFlow";
import { useExplorer } from "./state/useExplorer";
import { useFocusRescue } from "./state/useFocusRescue";
import { useAppVersion, useDiskStatus, useUnreadableSettings } from "./state/useHostFacts";
import { useLatest } from "./state/useLatest";
import { useNotices } from "./state/useNotices";
import { useScanStart } from "./state/useScanStart";
import { useSessionPersistence } from "./state/useSessionPersistence";
import { useTheme } from "./state/useTheme";
import { useTour } from "./state/useTour";
import { useUpdates } from "./state/useUpdates";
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
import { SettingsResetNotice } from "./components/SettingsResetNotice";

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
  const { view, goal, disk, results, selection, settings, history, notice, picker } = state;
  const latest = useLatest(state);
  useSessionPersistence(state);

  const setView = useCallback((next: View) => dispatch({ type: "viewChanged", view: next }), []);
  const { showNotice, showError, dismissNotice } = useNotices(notice, dispatch);
  const refreshDiskStatus = useDiskStatus(dispatch);
  const version = useAppVersion();
  const unreadableSettings = useUnreadableSettings();
  const { theme, chooseTheme } = useTheme();

  const keepPaths = keepPathsOf(settings);
  const background = useBackgroundStatus({
    showError,
    keepPaths,
    onFirstMonitorConfig: (config) => dispatch({ type: "keepListSeeded", keepPaths: config.keepPaths }),
  });
  useAutoCleanHistory(host.background, dispatch);
  const explorer = useExplorer();
  const updates = useUpdates(host.updater, version);
  const scan = useScanStart({ settings, picker, dispatch, setView, showError });
  const { startScanFlow } = scan;
  const tour = useTour({
    onFinish: () => {
      if (!results) void startScanFlow();
    },
    onStart: () => setView("dashboard"),
  });

  const keepRow = (paths: string[], name: string) => {
    dispatch({ type: "pathsKept", paths });
    showNotice("info", keptNotice(name));
  };
  const keepExplorerEntry = (path: string) => {
    dispatch({ type: "pathsKept", paths: [path] });
    explorer.dropPicks(path);
    showNotice("info", keptNotice(lastName(path)));
  };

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

  // Where "Done" leads after a clean: back to the explorer when it was picked there.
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

  const figures = dashboardFigures(results);

  // Said once per change of view: a scan's result when its view gives way, a clean's on success.
  // Worked out while the new view renders, so the region never holds the sentence before it for a
  // frame after the view has changed.
  const [said, setSaid] = useState({ view, text: "" });
  if (said.view !== view) {
    let text = said.text;
    if (said.view === "scanning" && results) text = scanDoneAnnouncement(figures.safeToClean);
    if (view === "success") text = cleanDoneAnnouncement(cleanFlow.outcome);
    setSaid({ view, text });
  }
  const announcement =
    view === "scanning" ? scanStepAnnouncement(scan.progress, settings.scanSnapshots === true) : said.text;

  const listing = explorer.state;
  useFocusRescue(
    `${view}|${tour.tourOpen}|${view === "explorer" ? `${listing.path}|${listing.entries.length}` : ""}`,
    () =>
      view === "explorer"
        ? (document.querySelector<HTMLElement>(".explorer-list .explorer-name:not(:disabled)") ??
          document.querySelector<HTMLElement>(".explorer-list input"))
        : null,
    view === "explorer" && listing.loading,
  );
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
              onKeep={keepRow}
              keepList={keepPaths}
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
              onKeep={keepExplorerEntry}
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
              onStartTour={tour.startTour}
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
              onDone={() => setView(doneView.current)}
            />
          )}
        </div>
      </main>
      {tour.tourOpen && (
        <TourOverlay
          hasExplorer={host.explorer !== null}
          layoutKey={view}
          finishLabel={results ? "Done" : "Start my first scan"}
          onFinish={tour.finishTour}
          onClose={tour.closeTour}
        />
      )}
      <div className="visually-hidden" aria-live="polite" aria-atomic="true" data-testid="announcer">
        {announcement}
      </div>
      {unreadableSettings.kept.length > 0 && (
        <SettingsResetNotice kept={unreadableSettings.kept} onDismiss={unreadableSettings.dismiss} />
      )}
      {notice && <Notice key={notice.serial} notice={notice} onDismiss={dismissNotice} />}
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
          onStart={() => void scan.startFromPicker()}
        />
      )}
    </div>
  );
}
