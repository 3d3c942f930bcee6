// What the Settings view computes from its records: the Cleaning History's copied list, the
// support mail links, the auto-clean choices with the last run's line, and the word that settings
// were reset.
import { formatAge, formatBytes, unitBase } from "../lib/format";
import type { CleanHistoryEntry, CleanHistoryItem } from "../lib/storage";
import type { MonitorConfig } from "./records";

const modeLabels = { trash: "Recycle Bin", deleted: "Deleted", cleanedAround: "Partly cleaned" } as const;

/** A folder cleaned around a kept path is still there: "Partly cleaned", never "Deleted". */
export const modeLabel = (item: CleanHistoryItem) => modeLabels[item.mode];

/** One line per item, its mode label, a tab and its path; no line feed after the last. */
export function historyListText(entry: CleanHistoryEntry): string {
  return entry.items.map((item) => `${modeLabel(item)}\t${item.path}`).join("\n");
}

/** Ends the notice of a background switch the host did not take. */
export const retryHint = ". Try again, or restart Kelpa if it keeps failing.";

const startupAppsHint = "Check Startup apps in Windows Settings.";

/** The notice when start at login could not be switched, by its switch or along with another. */
export const loginNotice = (error: string) => `Couldn't change launch at login: ${error}. ${startupAppsHint}`;

/** The end of a notice about a switch that is on while start at login, which it promises, stayed off. */
export const loginStaysOff = (error: string) => `, but launch at login is still off: ${error}. ${startupAppsHint}`;

export const supportAddress = "support@kelpa.app";

function mailLink(subject: string, body?: string): string {
  const query = `subject=${encodeURIComponent(subject)}${body === undefined ? "" : `&body=${encodeURIComponent(body)}`}`;
  return `mailto:${supportAddress}?${query}`;
}

export function supportMailLink(version: string): string {
  return mailLink(`Kelpa support (v${version || "unknown"})`);
}

/** A report with the version, the system, the last error and the number of cleans filled in. */
export function problemMailLink(version: string, lastError: string, cleans: number): string {
  const shown = version || "unknown";
  const body = [
    `Version: ${shown}`,
    "System: Windows",
    `Last error: ${lastError || "none"}`,
    `Cleans so far: ${cleans}`,
    "",
    "What happened:",
    "",
  ].join("\n");
  return mailLink(`Kelpa problem (v${shown})`, body);
}

export const intervalChoices = [
  { label: "Daily", days: 1 },
  { label: "Weekly", days: 7 },
  { label: "Monthly", days: 30 },
] as const;

const gigabyte = unitBase ** 3;

/**
 * Gigabytes as every size Kelpa shows counts them, so "10 GB" picked reads "10 GB" in the
 * description too. `earlier` is the decimal value an earlier Kelpa stored for the same button.
 */
export const thresholdChoices = [5, 10, 25].map((n) => ({ label: `${n} GB`, bytes: n * gigabyte, earlier: n * 1e9 }));

/** The threshold choice a stored value stands for, by its bytes or an earlier Kelpa's. */
export function thresholdChoiceOf(bytes: number) {
  return thresholdChoices.find((choice) => choice.bytes === bytes || choice.earlier === bytes);
}

/** The low-space figure as the picker names it; any other value in the one size convention. */
export function thresholdText(bytes: number): string {
  return thresholdChoiceOf(bytes)?.label ?? formatBytes(bytes, 0);
}

/**
 * "Cleaning now…" while a run started here goes on; else why runs are held, the last run's outcome,
 * or "Not run yet.".
 */
export function lastAutoCleanText(config: MonitorConfig, running: boolean, nowMs = Date.now()): string {
  if (running) return "Cleaning now…";
  if (config.autoCleanHeld) return config.autoCleanHeld;
  if (!config.lastAutoCleanTrigger) return "Not run yet.";
  const age = formatAge(config.lastAutoCleanAt, nowMs).replace(" old", " ago");
  return `Freed ${formatBytes(config.lastAutoCleanBytes)} ${age}.`;
}

/** Says that stored settings were reset, and where each unreadable file was kept. */
export function settingsResetText(kept: string[]): string {
  const copies =
    kept.length === 1
      ? `The unreadable file was kept as ${kept[0]}.`
      : `The unreadable files were kept as ${kept.slice(0, -1).join(", ")} and ${kept[kept.length - 1]}.`;
  return `Your settings could not be read and were reset to their defaults. ${copies}`;
}
