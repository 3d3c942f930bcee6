// The one root component: the sidebar, the header and the current view, with the overlays. All
// shared state lives in one reducer (state/mainState.ts); the flows, each a hook of its own under
// state/, report through its actions.
import { useCallback, useMemo, useReducer } from "react";
import { useHost } from "./host/HostContext";
import { keepPathsOf, setFlag, storageKeys } from "./lib/storage";
import { goalByKey, goalOfGroup, type CategoryGroup, type GoalKey } from "./model/groups";
import { isKept, keptItemsNotice, keptNotice, lastName, resultsLessKept } from "./model/keepList";
import type { RowKeep } from "./model/rowKeep";
import { pickedEntries } from "./model/explorer";
import { dashboardFigures } from "./model/dashboard";
import { emptyBinRows } from "./model/recycleBin";
import { mainReducer, restoredMainState } from "./state/mainState";
import { viewTitle, type View } from "./state/views";
import { useAnnouncement } from "./state/useAnnouncement";
import { useAutoCleanHistory } from "./state/useAutoCleanHistory";
import { useBackgroundStatus } from "./state/useBackgroundStatus";
import { useMainClean } from "./state/useMainClean";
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
import { CleaningView, SuccessView } from "./components/CleanViews";
import { Dashboard } from "./components/Dashboard";
import { ExplorerView } from "./components/ExplorerView";
import { Header } from "./components/Header";
import { isDialogOpen, MainDialogs } from "./components/MainDialogs";
import { Notice } from "./components/Notice";
import { ResultsView } from "./components/ResultsView";
import { ScanningView } from "./components/ScanningView";
import { Sidebar } from "./components/Sidebar";
import { SettingsView } from "./components/settings/SettingsView";
import { TourOverlay } from "./components/TourOverlay";
import { UpdateNotice } from "./components/UpdateNotice";
import { SettingsResetNotice } from "./components/SettingsResetNotice";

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

  const keepRow = (keep: RowKeep, name: string) => {
    dispatch({ type: "pathsKept", paths: keep.paths });
    showNotice("info", keep.wholeFolder ? keptNotice(name) : keptItemsNotice(name, keep.paths.length));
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

  const cleanFlow = useMainClean({ latest, dispatch, setView, showError, explorer, refreshDiskStatus });

  // Kept rows stay on screen, marked kept, but leave every total at once.
  const counted = useMemo(() => resultsLessKept(results, keepPaths), [results, keepPaths]);
  const figures = dashboardFigures(counted);
  const announcement = useAnnouncement({
    view,
    results,
    safeToClean: figures.safeToClean,
    outcome: cleanFlow.outcome,
    progress: scan.progress,
    scanSnapshots: settings.scanSnapshots === true,
  });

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
  const [title, subtitle] = viewTitle(view, goalByKey(goal)!);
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
  const dialogOpen = isDialogOpen(cleanFlow, picker);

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
          results={counted}
          safeToClean={figures.safeToClean}
          indexing={background.indexing}
        />
        <div className={`panel-content view-${view}`}>
          {view === "dashboard" && (
            <Dashboard
              results={counted}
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
              counted={counted}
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
              onEmptyBin={cleanFlow.askEmptyBin}
              onDone={cleanFlow.done}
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
      <MainDialogs
        cleanFlow={cleanFlow}
        picker={picker}
        binRows={emptyBinRows(cleanFlow.outcome.trashedCount, cleanFlow.outcome.trashed, results)}
        onPickerToggle={(path) => dispatch({ type: "pickerVolumeToggled", path })}
        onPickerClose={() => dispatch({ type: "pickerClosed" })}
        onPickerStart={() => void scan.startFromPicker()}
      />
    </div>
  );
}
