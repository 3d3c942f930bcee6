// Everything the front end keeps: settings and history in localStorage, the window's state in
// sessionStorage. Every value is written whole; JSON values compact.
import type { AutoCleanRun, CleanResult, ScanResults } from "../model/records";
import { binName } from "./platform";

export const storageKeys = {
  settings: "kelpaSettings",
  theme: "kelpaTheme",
  updateCheck: "kelpaUpdateCheck",
  tourSeen: "kelpaTourSeen",
  monitorIntroSeen: "kelpaMonitorIntroSeen",
  fdaNoticeDismissed: "kelpaFdaNoticeDismissed",
  cleanHistory: "kelpaCleanHistory",
} as const;

export const sessionKeys = {
  activeTab: "activeTab",
  resultsTab: "resultsTab",
  scanResults: "scanResults",
  selectedPaths: "selectedPaths",
} as const;

export interface ScanSettings {
  skipNodeModules: boolean;
  ignoreSystemWriteFailures: boolean;
  scanSnapshots: boolean;
  keepPaths: string[];
  [other: string]: unknown;
}

export const defaultScanSettings: ScanSettings = {
  skipNodeModules: true,
  ignoreSystemWriteFailures: true,
  scanSnapshots: false,
  keepPaths: [],
};

function readJson(storage: Storage, key: string): unknown {
  const text = storage.getItem(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The stored fields laid over the defaults; fields this version does not know are carried along. */
export function mergeScanSettings(stored: unknown): ScanSettings {
  return isObject(stored) ? { ...defaultScanSettings, ...stored } : { ...defaultScanSettings };
}

export function readScanSettings(): ScanSettings {
  return mergeScanSettings(readJson(localStorage, storageKeys.settings));
}

export function writeScanSettings(settings: ScanSettings): void {
  localStorage.setItem(storageKeys.settings, JSON.stringify(settings));
}

/** The Keep List as sent to the host: an empty list when the setting holds none. */
// One empty list for settings without a Keep List, so every render hands on the same list and what
// depends on it runs only when the list changes.
const noKeepPaths: string[] = [];

export function keepPathsOf(settings: ScanSettings): string[] {
  return Array.isArray(settings.keepPaths) ? settings.keepPaths : noKeepPaths;
}

export const themeChoices = ["light", "dark", "system"] as const;
export type ThemeChoice = (typeof themeChoices)[number];

export const darkSchemeQuery = "(prefers-color-scheme: dark)";

/** A missing or unknown choice is "system". */
export function readTheme(): ThemeChoice {
  const stored = localStorage.getItem(storageKeys.theme);
  return themeChoices.find((choice) => choice === stored) ?? "system";
}

/** Sets the document's theme; "system" is dark only when the system asks for dark. */
export function applyTheme(choice: ThemeChoice): void {
  const theme = choice === "system" ? (window.matchMedia?.(darkSchemeQuery).matches ? "dark" : "light") : choice;
  document.documentElement.setAttribute("data-theme", theme);
}

export interface UpdateCheckState {
  lastCheckedAt?: number;
  dismissedVersion?: string;
}

export function readUpdateCheck(): UpdateCheckState {
  const stored = readJson(localStorage, storageKeys.updateCheck);
  return isObject(stored) ? (stored as UpdateCheckState) : {};
}

/** Replaces one field and writes the whole object back, read afresh so no writer loses another's field. */
export function writeUpdateCheckField<K extends keyof UpdateCheckState>(field: K, value: UpdateCheckState[K]): void {
  localStorage.setItem(storageKeys.updateCheck, JSON.stringify({ ...readUpdateCheck(), [field]: value }));
}

export function isFlagSet(key: string): boolean {
  return localStorage.getItem(key) === "1";
}

export function setFlag(key: string): void {
  localStorage.setItem(key, "1");
}

export interface CleanHistoryItem {
  path: string;
  /** "cleanedAround": a folder emptied around a kept path inside it, so the folder itself is still there. */
  mode: "trash" | "deleted" | "cleanedAround";
}

export interface CleanHistoryEntry {
  at: string;
  freedBytes: number;
  trashedBytes: number;
  items: CleanHistoryItem[];
  failed: number;
  /** A clean the user did not pick item by item: a run of automatic cleanup, or the emptied Recycle Bin. */
  kind?: "autoClean" | "emptiedBin";
}

const historyLimit = 20;
const historyItemLimit = 500;

function isHistoryItem(value: unknown): value is CleanHistoryItem {
  return (
    isObject(value) &&
    typeof value.path === "string" &&
    (value.mode === "trash" || value.mode === "deleted" || value.mode === "cleanedAround")
  );
}

function isHistoryEntry(value: unknown): value is CleanHistoryEntry {
  return (
    isObject(value) &&
    typeof value.at === "string" &&
    typeof value.freedBytes === "number" &&
    typeof value.trashedBytes === "number" &&
    typeof value.failed === "number" &&
    (value.kind === undefined || value.kind === "autoClean" || value.kind === "emptiedBin") &&
    Array.isArray(value.items) &&
    value.items.every(isHistoryItem)
  );
}

export interface StoredHistory {
  entries: CleanHistoryEntry[];
  /** Some of what was stored could not be read and is left out. */
  unreadable: boolean;
}

/** The stored history; text that does not parse gives none, and entries of another shape are left out. */
export function readCleanHistory(): StoredHistory {
  const text = localStorage.getItem(storageKeys.cleanHistory);
  if (text === null) return { entries: [], unreadable: false };
  const stored = readJson(localStorage, storageKeys.cleanHistory);
  if (!Array.isArray(stored)) return { entries: [], unreadable: true };
  const entries = stored.filter(isHistoryEntry);
  return { entries, unreadable: entries.length < stored.length };
}

/** The history entry of one clean, or none when the clean did not succeed or found nothing of what it was sent. */
export function historyEntryOf(
  sentPaths: string[],
  trashPaths: string[],
  answer: CleanResult,
  at: Date,
): CleanHistoryEntry | null {
  if (!answer.success) return null;
  const named = new Set([...(answer.errors ?? []).map((e) => e.path), ...(answer.untouchedPaths ?? [])]);
  // Only sent paths count as failed: the closing note of a stopped run names no path, and a
  // restore point's error names a snapshot, which is no item of this entry.
  const failedPaths = new Set(sentPaths.filter((path) => named.has(path)));
  // A path already gone when the clean reached it was not removed by this clean.
  const gone = new Set(answer.gonePaths ?? []);
  if (sentPaths.length > 0 && sentPaths.every((path) => gone.has(path))) return null;
  const trash = new Set(trashPaths);
  const around = new Set(answer.cleanedAroundPaths ?? []);
  const items = sentPaths
    .filter((path) => !failedPaths.has(path) && !gone.has(path))
    .slice(0, historyItemLimit)
    .map((path): CleanHistoryItem => ({
      path,
      mode: around.has(path) ? "cleanedAround" : trash.has(path) ? "trash" : "deleted",
    }));
  return {
    at: at.toISOString(),
    freedBytes: answer.reclaimedBytes ?? 0,
    trashedBytes: answer.trashedBytes ?? 0,
    items,
    failed: failedPaths.size,
  };
}

/** The emptied Recycle Bin: everything that was in it went for good. */
export function emptiedBinEntry(freedBytes: number, at: Date): CleanHistoryEntry {
  return {
    at: at.toISOString(),
    freedBytes,
    trashedBytes: 0,
    items: [{ path: binName, mode: "deleted" }],
    failed: 0,
    kind: "emptiedBin",
  };
}

/** One run of automatic cleanup as the host kept it; what it removed went for good, and the folders it
 * cleaned around a kept path are listed as such, never as removed. */
export function autoCleanEntry(run: AutoCleanRun): CleanHistoryEntry {
  const items = [
    ...run.paths.map((path): CleanHistoryItem => ({ path, mode: "deleted" })),
    ...(run.cleanedAround ?? []).map((path): CleanHistoryItem => ({ path, mode: "cleanedAround" })),
  ];
  return {
    at: new Date(run.at * 1000).toISOString(),
    freedBytes: run.bytes,
    trashedBytes: 0,
    items: items.slice(0, historyItemLimit),
    failed: 0,
    kind: "autoClean",
  };
}

/**
 * Newest first, at most 20. An entry learnt late (a run of automatic cleanup while the window was
 * closed) takes its place by its time; one already listed is not listed twice.
 */
export function withHistoryEntry(history: readonly CleanHistoryEntry[], entry: CleanHistoryEntry): CleanHistoryEntry[] {
  if (entry.kind && history.some((e) => e.at === entry.at && e.kind === entry.kind)) return [...history];
  const place = history.findIndex((e) => e.at <= entry.at);
  const at = place === -1 ? history.length : place;
  return [...history.slice(0, at), entry, ...history.slice(at)].slice(0, historyLimit);
}

/** A failed write (a full storage) keeps the list on screen for this page's life. */
export function writeCleanHistory(history: readonly CleanHistoryEntry[]): void {
  try {
    localStorage.setItem(storageKeys.cleanHistory, JSON.stringify(history));
  } catch {
    // The entry stays in the list on screen until the page is reloaded.
  }
}

export function readSessionJson(key: string): unknown {
  return readJson(sessionStorage, key);
}

export function writeSessionResults(results: ScanResults | null): void {
  if (results) sessionStorage.setItem(sessionKeys.scanResults, JSON.stringify(results));
  else sessionStorage.removeItem(sessionKeys.scanResults);
}

export function writeSessionSelection(selection: ReadonlySet<string>): void {
  sessionStorage.setItem(sessionKeys.selectedPaths, JSON.stringify([...selection]));
}
