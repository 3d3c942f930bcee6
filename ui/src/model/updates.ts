// The rules of software updates that need no host: when an automatic attempt is due and what the
// manual check says while it downloads.
import type { UpdateCheckState } from "../lib/storage";

export const firstAttemptDelayMs = 10_000;
export const attemptIntervalMs = 360 * 60_000;
export const attemptSpacingMs = 86_400_000;

/** An automatic attempt runs unless the last one was less than 24 hours ago. */
export function attemptDue(state: UpdateCheckState, now: number): boolean {
  return typeof state.lastCheckedAt !== "number" || now - state.lastCheckedAt >= attemptSpacingMs;
}

/** The manual check's status while a release downloads; the share only once a total is known. */
export function downloadStatus(version: string, downloaded: number, total: number): string {
  const lead = `Downloading update v${version}...`;
  if (total <= 0) return lead;
  return `${lead} ${Math.min(100, Math.round((downloaded / total) * 100))}%`;
}
