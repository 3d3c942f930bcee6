// A settings change the program took but could not write to its file (a full disk): it holds the
// change in memory, so it is in force until Kelpa quits, and the next save that works writes it.
import type { MonitorConfig } from "./records";
import { loginStaysOff } from "./settingsTexts";

/** The fields the page changes; the rest are the program's bookkeeping. */
const pageFields = [
  "monitorEnabled",
  "autoCleanEnabled",
  "autoCleanIntervalDays",
  "autoCleanOnLowDisk",
  "autoCleanBelowBytes",
  "keepPaths",
] as const;

/** Whether the program's settings, read after a failed change, differ from those the page showed. */
export function tookChange(shown: MonitorConfig, held: MonitorConfig): boolean {
  return pageFields.some((field) => JSON.stringify(shown[field]) !== JSON.stringify(held[field]));
}

/**
 * The notice when a change is in force but not saved; `what` names the setting, as in "disk
 * monitoring", and `loginError` why start at login, which the switch turns on, stayed off.
 */
export function unsavedNotice(what: string, error: string, loginError = ""): string {
  const inForce = `Couldn't save ${what}: ${error}. The change is in force until Kelpa quits`;
  return loginError ? inForce + loginStaysOff(loginError) : `${inForce}.`;
}

/** The line that stays on the Settings view while the program holds settings it could not save. */
export function unsavedLine(error: string): string {
  return `Your latest settings could not be saved (${error}). Kelpa uses them as shown here until it quits.`;
}
