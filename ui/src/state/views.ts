import type { Goal } from "../model/groups";

export const views = ["dashboard", "scanning", "results", "cleaning", "success", "explorer", "settings"] as const;
export type View = (typeof views)[number];

/** Only these views survive a reload; a scan, a clean or a listing cannot resume. */
export function restoredView(stored: string | null): View {
  return stored === "results" || stored === "settings" ? stored : "dashboard";
}

const viewTitles: Record<Exclude<View, "results">, [string, string | null]> = {
  dashboard: ["Dashboard", "What is taking space, and what is safe to clean"],
  scanning: ["Scanning", "Analyzing system folders and detecting junk files"],
  cleaning: ["Cleaning...", "Removing selected temporary files and logs"],
  success: ["Cleanup Completed", null],
  explorer: ["Explore Disk", "Step into the biggest folders to find what the scanners don’t know to look for"],
  settings: ["Settings & Safety", "Configure paths and understand safety measures"],
};

/** The header's heading and the line under it; the results view is named by its goal. */
export function viewTitle(view: View, goal: Goal): [string, string | null] {
  return view === "results" ? [goal.label, goal.description] : viewTitles[view];
}
