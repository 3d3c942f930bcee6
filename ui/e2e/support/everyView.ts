// One walk through every view of the window, from the results of a scan over the dashboard,
// settings and explorer to a fresh scan, its clean and the success view; `look` is called on
// each view once it has settled.
import { expect } from "vitest";
import type { AppPage } from "./browser";
import { homeListing, hostScript, openResultsPage, volumeC, volumeD } from "./pageKit";
import { busyHome } from "../../src/test/scanFixture";

export const cleanupPaths = [
  "C:\\Users\\ana\\AppData\\Local\\Temp\\build-cache",
  "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache",
  "C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Cache",
];

/**
 * The results page of a scan of a busy home, with every command a walk needs answered. The scan and
 * the listing each left something out, so their notes are on every view that can show them.
 */
export function openWalkablePage(url: string, viewport: { width: number; height: number }): Promise<AppPage> {
  return openResultsPage(
    url,
    hostScript({
      check_running_apps: [],
      list_volumes: [volumeC, volumeD],
      explorer_roots: ["C:\\Users\\ana", "D:\\"],
      explore_path: { ...homeListing(), unshownNames: true },
    }),
    { ...busyHome(), unreadableFolders: true, unshownNames: true },
    cleanupPaths,
    "system",
    viewport,
  );
}

export async function visitEveryView(app: AppPage, look: (view: string) => Promise<void>) {
  const { page } = app;
  await page.evaluate(() => document.fonts.ready);
  const nav = (name: string | RegExp) => page.getByRole("navigation").getByRole("button", { name }).click();

  for (const [goal, key] of [
    [/^Free up space now/, "results-cleanup"],
    [/^Clean up after apps/, "results-applications"],
    [/^Find what is hogging/, "results-clutter"],
  ] as const) {
    await nav(goal);
    await look(key);
  }

  await nav(/^Free up space now/);
  // Scrolled until the first row has passed wholly under the stuck toolbar: a row caught halfway is
  // a passing state of any scroll, not a target the view leaves too small.
  await page.locator(".item-list-container").evaluate((el) => el.scrollTo(0, 120));
  await expect.poll(() => page.locator(".results-toolbar.stuck").count()).toBe(1);
  await page.locator(".item-list-container").evaluate((el) => {
    const bar = el.querySelector(".results-toolbar")!.getBoundingClientRect();
    const first = el.querySelector(".list-item-group")!.getBoundingClientRect();
    el.scrollBy(0, first.bottom - bar.bottom);
  });
  await look("results-scrolled");

  await nav("Dashboard");
  await look("dashboard");
  await app.emit("prescan-active", true);
  await page.locator(".prescan-chip").waitFor();
  await look("dashboard-indexing");
  await app.emit("prescan-active", false);
  await expect.poll(() => page.locator(".prescan-chip").count()).toBe(0);
  await nav("Settings");
  await look("settings");
  await nav("Explore Disk");
  await page.locator(".explorer-list").waitFor();
  await look("explorer");

  await nav("Dashboard");
  await page.getByRole("button", { name: "Scan Again" }).click();
  await page.getByRole("dialog", { name: "Which disks should Kelpa scan?" }).waitFor();
  await look("disk-picker");
  await page.getByRole("dialog").getByRole("button", { name: "Start Scan" }).click();
  await page.locator(".scanning-layout").waitFor();
  await app.emit("scan-status", "Scanning Developer Junk...");
  await look("scanning");
  await app.answer("start_scan", busyHome());
  await page.locator(".scan-hero-title", { hasText: "safe to clean" }).waitFor();

  await page.getByRole("button", { name: "Review & Clean" }).click();
  await page.locator(".results-footer .btn-clean").click();
  await page.getByRole("dialog", { name: "Review what will be removed" }).waitFor();
  await look("clean-confirm");
  await page.getByRole("dialog").locator(".btn-clean").click();
  await page.locator(".cleaning-layout").waitFor();
  await look("cleaning");
  await app.answer("clean_files", {
    success: true,
    reclaimedBytes: 5 * 1024 ** 3,
    trashedBytes: 0,
    untouchedPaths: [],
    errors: [],
  });
  await page.locator(".success-layout").waitFor();
  await look("success");
}
