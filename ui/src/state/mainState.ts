// The state every view shares, changed only through the named actions below, and what a reload
// of the page restores of it.
import {
  keepPathsOf,
  readCleanHistory,
  readScanSettings,
  readSessionJson,
  sessionKeys,
  storageKeys,
  isFlagSet,
  withHistoryEntry,
  type CleanHistoryEntry,
  type ScanSettings,
} from "../lib/storage";
import { keepPaths, unkeepPath, withoutKept } from "../model/keepList";
import { goalByKey, goalOfGroup, groupByKey, isGroupVisible, type GoalKey, type GroupKey } from "../model/groups";
import type { Trimmed } from "../model/clean";
import type { DiskStatus, ScanResults, Volume } from "../model/records";
import { preselect, selectGroup, setPaths, togglePath } from "../model/selection";
import { restoredView, type View } from "./views";

export interface NoticeState {
  kind: "error" | "info";
  text: string;
  /** Tells two notices with the same text apart, so the second restarts the timer. */
  serial: number;
}

export interface DiskPickerState {
  volumes: Volume[];
  selected: ReadonlySet<string>;
}

/** The goal a scan started from an empty results view lands in. */
export interface GoalTarget {
  goal: GoalKey;
  groupKey: GroupKey | null;
}

export interface MainState {
  view: View;
  group: GroupKey;
  goal: GoalKey;
  disk: DiskStatus;
  results: ScanResults | null;
  selection: ReadonlySet<string>;
  settings: ScanSettings;
  history: CleanHistoryEntry[];
  /** Part of the stored history could not be read when the page started. */
  historyUnreadable: boolean;
  query: string;
  notice: NoticeState | null;
  lastError: string;
  monitorIntroSeen: boolean;
  picker: DiskPickerState | null;
  groupFilter: ReadonlySet<GroupKey>;
  goalTarget: GoalTarget | null;
}

export type MainAction =
  | { type: "viewChanged"; view: View }
  | { type: "goalOpened"; goal: GoalKey; group: GroupKey | null }
  | { type: "diskStatusRead"; disk: DiskStatus }
  | { type: "noticeShown"; kind: NoticeState["kind"]; text: string }
  | { type: "noticeDismissed" }
  | { type: "monitorOfferAnswered" }
  | { type: "goalTargetSet"; target: GoalTarget }
  | { type: "pickerOpened"; volumes: Volume[] }
  | { type: "pickerVolumeToggled"; path: string }
  | { type: "pickerClosed" }
  | { type: "scanStarted" }
  | { type: "scanFinished"; results: ScanResults }
  | { type: "scanFailed" }
  | { type: "scanCancelled" }
  | { type: "pathToggled"; path: string }
  | { type: "pathsSet"; paths: string[]; on: boolean }
  | { type: "groupSelected"; group: GroupKey }
  | { type: "pathsKept"; paths: string[] }
  | { type: "pathUnkept"; path: string }
  | { type: "keepListSeeded"; keepPaths: unknown }
  | { type: "settingSwitched"; field: "skipNodeModules" | "ignoreSystemWriteFailures" | "scanSnapshots"; on: boolean }
  | { type: "queryChanged"; query: string }
  | { type: "filterToggled"; group: GroupKey }
  | { type: "resultsTrimmed"; trimmed: Trimmed }
  | { type: "historyEntryAdded"; entry: CleanHistoryEntry };

const emptyDisk: DiskStatus = { total: 0, free: 0, used: 0, percentageUsed: 0 };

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

/** The state at page start: the window's session and the user's settings as stored. */
export function restoredMainState(): MainState {
  const group = storedGroup();
  const history = readCleanHistory();
  return {
    view: restoredView(sessionStorage.getItem(sessionKeys.activeTab)),
    group,
    goal: goalOfGroup(group)?.key ?? "cleanup",
    disk: emptyDisk,
    results: storedResults(),
    selection: storedSelection(),
    settings: readScanSettings(),
    history: history.entries,
    historyUnreadable: history.unreadable,
    query: "",
    notice: null,
    lastError: "",
    monitorIntroSeen: isFlagSet(storageKeys.monitorIntroSeen),
    picker: null,
    groupFilter: new Set(),
    goalTarget: null,
  };
}

/** The goal becomes current on the results view, focused on the given group or a fitting one. */
function openGoal(state: MainState, goalKey: GoalKey, groupKey: GroupKey | null): MainState {
  const target = goalByKey(goalKey);
  if (!target) return state;
  const visible = () => target.groups.find((key) => isGroupVisible(groupByKey(key)!, state.results));
  const group = groupKey ?? (target.groups.includes(state.group) ? state.group : (visible() ?? target.groups[0]));
  return { ...state, group, groupFilter: new Set(groupKey ? [groupKey] : []), goal: goalKey, view: "results" };
}

function toggled<T>(set: ReadonlySet<T>, value: T): Set<T> {
  const next = new Set(set);
  if (next.has(value)) next.delete(value);
  else next.add(value);
  return next;
}

function withSelection(state: MainState, selection: Set<string>): MainState {
  return { ...state, selection: withoutKept(selection, keepPathsOf(state.settings)) };
}

export function mainReducer(state: MainState, action: MainAction): MainState {
  switch (action.type) {
    case "viewChanged":
      return { ...state, view: action.view };
    case "goalOpened":
      return openGoal(state, action.goal, action.group);
    case "diskStatusRead":
      return { ...state, disk: action.disk };
    case "noticeShown": {
      const notice = { kind: action.kind, text: action.text, serial: (state.notice?.serial ?? 0) + 1 };
      return { ...state, notice, lastError: action.kind === "error" ? action.text : state.lastError };
    }
    case "noticeDismissed":
      return { ...state, notice: null };
    case "monitorOfferAnswered":
      return { ...state, monitorIntroSeen: true };
    case "goalTargetSet":
      return { ...state, goalTarget: action.target };
    case "pickerOpened": {
      const chosen = action.volumes.filter((v) => !v.isStartup && v.selected).map((v) => v.path);
      return { ...state, picker: { volumes: action.volumes, selected: new Set(chosen) } };
    }
    case "pickerVolumeToggled":
      return state.picker
        ? { ...state, picker: { ...state.picker, selected: toggled(state.picker.selected, action.path) } }
        : state;
    case "pickerClosed":
      return { ...state, picker: null };
    case "scanStarted":
      return { ...state, view: "scanning", results: null, selection: new Set() };
    case "scanFinished": {
      const found = { ...state, results: action.results, selection: preselect(action.results), goalTarget: null };
      const target = state.goalTarget;
      return target ? openGoal(found, target.goal, target.groupKey) : { ...found, view: "dashboard", group: "system" };
    }
    case "scanFailed":
      return { ...state, view: "dashboard" };
    case "scanCancelled":
      return { ...state, view: "dashboard", goalTarget: null };
    // A kept path cannot be ticked, whichever way the selection changes.
    case "pathToggled":
      return withSelection(state, togglePath(state.selection, action.path));
    case "pathsSet":
      return withSelection(state, setPaths(state.selection, action.paths, action.on));
    case "groupSelected":
      return withSelection(state, selectGroup(state.selection, action.group, state.results));
    case "pathsKept": {
      const change = keepPaths(keepPathsOf(state.settings), state.selection, action.paths);
      if (!change) return state;
      return { ...state, settings: { ...state.settings, keepPaths: change.keepPaths }, selection: change.selection };
    }
    case "pathUnkept":
      return {
        ...state,
        settings: { ...state.settings, keepPaths: unkeepPath(keepPathsOf(state.settings), action.path) },
      };
    case "keepListSeeded": {
      // The host's copy fills a Keep List the page has lost (its storage cleared), never one it holds.
      const seed = Array.isArray(action.keepPaths) ? action.keepPaths.filter((p) => typeof p === "string") : [];
      if (keepPathsOf(state.settings).length > 0 || seed.length === 0) return state;
      return { ...state, settings: { ...state.settings, keepPaths: [...new Set(seed)] } };
    }
    case "settingSwitched":
      return { ...state, settings: { ...state.settings, [action.field]: action.on } };
    case "queryChanged":
      return { ...state, query: action.query };
    case "filterToggled":
      return { ...state, groupFilter: toggled(state.groupFilter, action.group) };
    case "resultsTrimmed":
      return { ...state, results: action.trimmed.results, selection: action.trimmed.selection };
    case "historyEntryAdded":
      return { ...state, history: withHistoryEntry(state.history, action.entry) };
  }
}
