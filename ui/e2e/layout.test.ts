// Every view at the program's own window size (and a larger one): nothing wraps, is cut or is
// squeezed, the header keeps one height, the results leave room for a real list, and each view
// is photographed in both themes.
import { describe, expect, test } from "vitest";
import { openApp, windowSize, type AppPage } from "./support/browser";
import { layoutFaults } from "./support/layoutFaults";
import {
  homeListing,
  hostScript,
  openResultsPage,
  screenshotBothThemes,
  volumeC,
  volumeD,
  servedPage,
} from "./support/pageKit";
import { busyHome } from "../src/test/scanFixture";

const server = servedPage();
let app: AppPage | undefined;

const cleanupPaths = [
  "C:\\Users\\ana\\AppData\\Local\\Temp\\build-cache",
  "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache",
  "C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Cache",
];

const large = { width: 1280, height: 800 };

describe.each([
  ["the program's window", windowSize, ""],
  ["a larger window", large, "-1280"],
])("every view in %s", (_, viewport, suffix) => {
  test("keeps one header height and wraps, cuts or squeezes nothing", async () => {
    app = await openResultsPage(
      server.url,
      hostScript({
        check_running_apps: [],
        list_volumes: [volumeC, volumeD],
        explorer_roots: ["C:\\Users\\ana", "D:\\"],
        explore_path: homeListing(),
      }),
      busyHome(),
      cleanupPaths,
      "system",
      viewport,
    );
    const { page } = app;
    await page.evaluate(() => document.fonts.ready);
    const headerHeights = new Map<string, number>();
    const look = async (view: string, shoot = true) => {
      await page.mouse.move(0, 0);
      headerHeights.set(view, await page.locator(".panel-header").evaluate((el) => el.getBoundingClientRect().height));
      expect.soft(await page.evaluate(layoutFaults), view).toEqual([]);
      if (shoot) await screenshotBothThemes(page, `view-${view}${suffix}`);
    };
    const nav = (name: string | RegExp) => page.getByRole("navigation").getByRole("button", { name }).click();

    for (const [goal, key] of [
      [/^Free up space now/, "results-cleanup"],
      [/^Clean up after apps/, "results-applications"],
      [/^Find what is hogging/, "results-clutter"],
    ] as const) {
      await nav(goal);
      await look(key);
    }
    // The list is the view's main content: it gets most of the window's height.
    const list = await page.locator(".item-list-container").boundingBox();
    expect(list!.height).toBeGreaterThanOrEqual(viewport.height * 0.5);

    await nav(/^Free up space now/);
    await page.locator(".item-list-container").evaluate((el) => el.scrollTo(0, 120));
    await expect.poll(() => page.locator(".results-toolbar.stuck").count()).toBe(1);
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

    const heights = new Set(headerHeights.values());
    expect(heights.size, JSON.stringify(Object.fromEntries(headerHeights))).toBe(1);
  });
});

test("a goal without scan data offers a scan, whole, in the program's window", async () => {
  app = await openApp(server.url, hostScript());
  const { page } = app;
  await page.getByRole("navigation").getByRole("button", { name: "Find what is hogging" }).click();
  await page.locator(".results-empty-state").waitFor();
  expect(await page.evaluate(layoutFaults)).toEqual([]);
  await screenshotBothThemes(page, "view-results-empty");
});
