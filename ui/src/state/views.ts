export const views = ["dashboard", "scanning", "results", "cleaning", "success", "explorer", "settings"] as const;
export type View = (typeof views)[number];

/** Only these views survive a reload; a scan, a clean or a listing cannot resume. */
export function restoredView(stored: string | null): View {
  return stored === "results" || stored === "settings" ? stored : "dashboard";
}
