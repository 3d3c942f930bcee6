import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, inAppHost, invoke } from "./host/bridge";
import { webDiskStatus } from "./host/webApi";
import {
  isFlagSet,
  keepPathsOf,
  readScanSettings,
  readSessionJson,
  sessionKeys,
  setFlag,
  storageKeys,
  writeScanSettings,
  writeSessionResults,
  writeSessionSelection,
} from "./lib/storage";
import { goalByKey, goalOfGroup, groupByKey, isGroupVisible, type CategoryGroup, type GoalKey, type GroupKey } from "./model/groups";
import { dashboardFigures } from "./model/dashboard";
import type { DiskStatus, ScanResults, Volume } from "./model/records";
import { preselect } from "./model/selection";
import { restoredView, type View } from "./state/views";
import { useBackgroundStatus } from "./state/useBackgroundStatus";
import { useScanFlow } from "./state/useScanFlow";
import { Dashboard } from "./components/Dashboard";
import { DiskPicker, type DiskPickerState } from "./components/DiskPicker";
import { Header } from "./components/Header";
import { Notice, type NoticeState } from "./components/Notice";
import { ResultsView } from "./components/ResultsView";
import { ScanningView } from "./components/ScanningView";
import { Sidebar } from "./components/Sidebar";

const emptyDisk: DiskStatus = { total: 0, free: 0, used: 0, percentageUsed: 0 };
const noticeLifetimeMs = 7000;

function storedGroup(): GroupKey {
  const stored = sessionStorage.getItem(sessionKeys.resultsTab);
  return stored && groupByKey(stored) ? (stored as GroupKey) : "system";
}

function storedSelection(): Set<string> {
  const stored = readSessionJson(sessionKeys.selectedPaths);
  return new Set(Array.isArray(stored) ? stored.filter((p): p is string => typeof p === "string") : []);
}

function storedResults(): ScanResults | null {
  const stored = readSessionJson(sessionKeys.scanResults);
  return typeof stored === "object" && stored !== null ? (stored as ScanResults) : null;
}

const viewTitles: Record<Exclude<View, "results">, [string, string | null]> = {
  dashboard: ["Dashboard", "What is taking space, and what is safe to clean"],
  scanning: ["Scanning", "Analyzing system folders and detecting junk files"],
  cleaning: ["Cleaning...", "Removing selected temporary files and logs"],
  success: ["Cleanup Completed", null],
  explorer: ["Explore Disk", "Step into the biggest folders to find what the scanners don’t know to look for"],
  settings: ["Settings & Safety", "Configure paths and understand safety measures"],
};

interface GoalTarget {
  goal: GoalKey;
  groupKey: GroupKey | null;
}

export function MainView() {
  const [view, setView] = useState<View>(() => restoredView(sessionStorage.getItem(sessionKeys.activeTab)));
  const [group, setGroup] = useState<GroupKey>(storedGroup);
  const [goal, setGoal] = useState<GoalKey>(() => goalOfGroup(storedGroup())?.key ?? "cleanup");
  const [disk, setDisk] = useState<DiskStatus>(emptyDisk);
  const [results, setResults] = useState<ScanResults | null>(storedResults);
  const [selection, setSelection] = useState<Set<string>>(storedSelection);
  const [settings] = useState(readScanSettings);
  const [notice, setNotice] = useState<NoticeState | null>(null);
  const [, setLastError] = useState("");
  const [monitorIntroSeen, setMonitorIntroSeen] = useState(() => isFlagSet(storageKeys.monitorIntroSeen));
  const [picker, setPicker] = useState<DiskPickerState | null>(null);
  const [groupFilter, setGroupFilter] = useState<Set<GroupKey>>(new Set());
  const goalTarget = useRef<GoalTarget | null>(null);
  const noticeSerial = useRef(0);

  useEffect(() => sessionStorage.setItem(sessionKeys.activeTab, view), [view]);
  useEffect(() => sessionStorage.setItem(sessionKeys.resultsTab, group), [group]);
  useEffect(() => writeSessionResults(results), [results]);
  useEffect(() => writeSessionSelection(selection), [selection]);
  // Written whole once the view first shows, so the next start is not a first start.
  useEffect(() => writeScanSettings(settings), [settings]);

  const showNotice = useCallback((kind: NoticeState["kind"], text: string) => {
    noticeSerial.current += 1;
    setNotice({ kind, text, serial: noticeSerial.current });
    if (kind === "error") setLastError(text);
  }, []);
  const showError = useCallback((text: string) => showNotice("error", text), [showNotice]);

  useEffect(() => {
    if (!notice) return;
    const timer = window.setTimeout(() => setNotice(null), noticeLifetimeMs);
    return () => window.clearTimeout(timer);
  }, [notice]);

  const refreshDiskStatus = useCallback(async () => {
    try {
      setDisk(inAppHost() ? await invoke<DiskStatus>("get_disk_status") : await webDiskStatus());
    } catch (error) {
      console.error("Failed to fetch disk status:", error);
    }
  }, []);
  useEffect(() => {
    void refreshDiskStatus();
  }, [refreshDiskStatus]);

  const background = useBackgroundStatus(showError);

  const openGoal = useCallback((goalKey: GoalKey, groupKey?: GroupKey | null, forResults?: ScanResults | null) => {
    const target = goalByKey(goalKey);
    if (!target) return;
    setGroup((current) => {
      if (groupKey) return groupKey;
      if (target.groups.includes(current)) return current;
      const visible = target.groups.find((key) => isGroupVisible(groupByKey(key)!, forResults ?? null));
      return visible ?? target.groups[0];
    });
    setGroupFilter(new Set(groupKey ? [groupKey] : []));
    setGoal(goalKey);
    setView("results");
  }, []);

  const scan = useScanFlow({
    onStart() {
      setView("scanning");
      setResults(null);
      setSelection(new Set());
      sessionStorage.removeItem(sessionKeys.scanResults);
      sessionStorage.removeItem(sessionKeys.selectedPaths);
    },
    onResults(found) {
      setResults(found);
      setSelection(preselect(found));
      const target = goalTarget.current;
      if (target) {
        goalTarget.current = null;
        openGoal(target.goal, target.groupKey, found);
      } else {
        setView("dashboard");
        setGroup("system");
      }
    },
    onFailed(error) {
      const text = errorText(error);
      if (text !== "cancelled") {
        console.error("Scan failed:", error);
        showError(`Scan failed: ${text}`);
      }
      setView("dashboard");
    },
    onCancelled() {
      goalTarget.current = null;
      setView("dashboard");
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
    if (scan.isRunning()) {
      setView("scanning");
      return;
    }
    if (!inAppHost()) return runScan();
    let volumes: Volume[];
    try {
      volumes = await invoke<Volume[]>("list_volumes");
    } catch (error) {
      console.error("Could not list disks:", error);
      return runScan();
    }
    if (volumes.length > 1) {
      const chosen = volumes.filter((v) => !v.isStartup && v.selected).map((v) => v.path);
      setPicker({ volumes, selected: new Set(chosen) });
      return;
    }
    runScan();
  }, [scan, runScan]);

  const startFromPicker = useCallback(async () => {
    if (!picker) return;
    const paths = [...picker.selected];
    setPicker(null);
    try {
      await invoke("set_selected_volumes", { paths });
    } catch (error) {
      console.error("Could not save disk selection:", error);
      showError(`Could not apply the disk selection: ${errorText(error)}`);
    }
    runScan();
  }, [picker, runScan, showError]);

  const togglePickerVolume = useCallback((path: string) => {
    setPicker((current) => {
      if (!current) return current;
      const selected = new Set(current.selected);
      if (selected.has(path)) selected.delete(path);
      else selected.add(path);
      return { ...current, selected };
    });
  }, []);

  const answerMonitorOffer = useCallback(() => {
    setFlag(storageKeys.monitorIntroSeen);
    setMonitorIntroSeen(true);
  }, []);

  const openCard = useCallback(
    (card: CategoryGroup) => {
      if (!results) return void startScanFlow();
      const owner = goalOfGroup(card.key);
      if (owner) openGoal(owner.key, card.key);
    },
    [results, startScanFlow, openGoal],
  );

  const figures = dashboardFigures(results);
  const [title, subtitle] =
    view === "results"
      ? [goalByKey(goal)!.label, goalByKey(goal)!.description]
      : viewTitles[view];

  return (
    <div className="app-container">
      <Sidebar
        view={view}
        goal={goal}
        goalSizes={results ? figures.goalSizes : null}
        showExplorer={inAppHost()}
        onView={setView}
        onGoal={(key) => openGoal(key, null, results)}
        onExplorer={() => setView("explorer")}
      />
      <main className="main-panel">
        <Header
          title={title}
          subtitle={subtitle}
          disk={disk}
          results={results}
          safeToClean={figures.safeToClean}
          indexing={background.indexing}
        />
        <div className="panel-content">
          {view === "dashboard" && (
            <Dashboard
              results={results}
              showMonitorOffer={inAppHost() && !monitorIntroSeen && !background.monitoring}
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
              groupFilter={groupFilter}
              onToggleFilter={(key) =>
                setGroupFilter((current) => {
                  const next = new Set(current);
                  if (next.has(key)) next.delete(key);
                  else next.add(key);
                  return next;
                })
              }
              onStartScan={() => {
                goalTarget.current = { goal, groupKey: null };
                void startScanFlow();
              }}
              onBack={() => setView("dashboard")}
            />
          )}
        </div>
      </main>
      {notice && <Notice key={notice.serial} notice={notice} onDismiss={() => setNotice(null)} />}
      {picker && (
        <DiskPicker picker={picker} onToggle={togglePickerVolume} onClose={() => setPicker(null)} onStart={() => void startFromPicker()} />
      )}
    </div>
  );
}
