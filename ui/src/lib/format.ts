import { isWindows } from "./platform";

const units = ["B", "KB", "MB", "GB", "TB", "PB"];

/** The bytes in a kilobyte: every size Kelpa shows counts in this one convention. */
export const unitBase = isWindows ? 1024 : 1000;

/**
 * 1536 => "1.5 KB", 1280 => "1.3 KB", 1048575 => "1024 KB", 1e10 with 0 decimals => "9 GB"
 * (on Windows, where a kilobyte is 1024 bytes).
 */
export function formatBytes(bytes: number | null | undefined, decimals = 1): string {
  if (bytes === null || bytes === undefined || Number.isNaN(bytes) || bytes === 0) return "0 B";
  const base = unitBase;
  const places = Math.max(0, decimals);
  // Counted, not taken from a logarithm, whose rounding would put 1024^3 bytes in MB.
  let exponent = 0;
  while (exponent < units.length - 1 && bytes >= base ** (exponent + 1)) exponent++;
  const scale = 10 ** places;
  const value = Math.round((bytes / base ** exponent) * scale) / scale;
  return `${value} ${units[exponent]}`;
}

/** The age of a time in seconds since 1970: "today", "3 days old", "2 months old", "1 year old". */
export function formatAge(seconds: number | null | undefined, nowMs: number = Date.now()): string {
  if (!seconds) return "";
  const days = Math.floor((nowMs / 1000 - seconds) / 86400);
  if (days < 1) return "today";
  if (days < 60) return days === 1 ? "1 day old" : `${days} days old`;
  if (days < 365) return `${Math.floor(days / 30)} months old`;
  const years = Math.floor(days / 365);
  return years === 1 ? "1 year old" : `${years} years old`;
}
