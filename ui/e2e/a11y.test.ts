// Readable by everyone: every view, in both themes, passes axe's WCAG 2.2 AA rules and the
// contrast check over the backgrounds the text really sits on, gradients included; and every view
// is photographed with forced colours (Windows high contrast, which the window's web view follows).
import { AxeBuilder } from "@axe-core/playwright";
import { join } from "node:path";
import { expect, test } from "vitest";
import { openApp, windowSize, type AppPage } from "./support/browser";
import { contrastFaults } from "./support/contrast";
import { openWalkablePage, visitEveryView } from "./support/everyView";
import { layoutFaults } from "./support/layoutFaults";
import {
  artifacts,
  GB,
  homeListing,
  hostScript,
  monitorConfig,
  openResultsPage,
  screenshotBothThemes,
  servedPage,
} from "./support/pageKit";
import { busyHome } from "../src/test/scanFixture";

const server = servedPage();
let app: AppPage | undefined;

// Every view is audited twice, with axe and screenshots each time: minutes when the machine is busy.
const auditTimeout = 600000;

const wcagTags = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22a", "wcag22aa"];

/** Colours are read once they have stopped moving: no transitions, no fade-in halfway. */
async function settle(a: AppPage) {
  await a.page.mouse.move(0, 0);
  await stopMotion(a);
}

async function stopMotion(a: AppPage) {
  await a.page.evaluate(async () => {
    if (!document.getElementById("no-transitions")) {
      const style = document.createElement("style");
      style.id = "no-transitions";
      style.textContent = "*, *::before, *::after { transition: none !important; }";
      document.head.append(style);
    }
    const finite = document.getAnimations().filter((an) => an.effect?.getComputedTiming().iterations !== Infinity);
    await Promise.all(finite.map((an) => an.finished.catch(() => undefined)));
  });
}

async function audit(a: AppPage, view: string) {
  const { page } = a;
  await settle(a);
  for (const theme of ["dark", "light"]) {
    await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
    const axe = await new AxeBuilder({ page }).withTags(wcagTags).analyze();
    const violations = axe.violations.flatMap((v) =>
      v.nodes.map((n) => `${v.id}: ${n.target.join(" ")} ${n.failureSummary?.split("\n")[1]?.trim() ?? ""}`),
    );
    expect.soft(violations, `axe on ${view} (${theme})`).toEqual([]);
    expect.soft(await page.evaluate(contrastFaults, false), `contrast on ${view} (${theme})`).toEqual([]);
    // Each theme under the high-contrast palette of its own brightness.
    await page.emulateMedia({ forcedColors: "active", colorScheme: theme as "dark" | "light" });
    await page.screenshot({ path: join(artifacts, `forced-${view}-${theme}.png`), animations: "disabled" });
    await page.emulateMedia({ forcedColors: "none", colorScheme: null });
  }
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
}

test(
  "every view of a scan, its results and its clean",
  async () => {
    app = await openWalkablePage(server.url, windowSize);
    await visitEveryView(app, (view) => audit(app!, view));
  },
  auditTimeout,
);

test(
  "the first start: the offer to monitor, the tour and a goal without scan data",
  async () => {
    app = await openApp(server.url, hostScript(), windowSize, true);
    const { page } = app;
    await page.locator(".tour-card").waitFor();
    await audit(app, "tour-welcome");
    await page.getByRole("button", { name: "Show me around" }).click();
    await page.locator(".tour-spotlight").waitFor();
    await audit(app, "tour-step");
    for (let i = 0; i < 7; i++) await page.keyboard.press("ArrowRight");
    await expect.poll(() => page.locator(".tour-progress").textContent()).toBe("9 of 9");
    await audit(app, "tour-last");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".tour-card").count()).toBe(0);

    await page.getByRole("navigation").getByRole("button", { name: "Dashboard" }).click();
    await page.locator(".monitor-intro").waitFor();
    await audit(app, "dashboard-first-start");
    // Hovered primary buttons keep their labels readable.
    for (const theme of ["dark", "light"]) {
      await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
      for (const button of [".monitor-intro-enable", ".btn-scan-main"]) {
        await page.locator(button).hover();
        await stopMotion(app);
        expect.soft(await page.evaluate(contrastFaults, false), `${button} hovered (${theme})`).toEqual([]);
      }
    }
    await page
      .getByRole("navigation")
      .getByRole("button", { name: /^Find what is hogging/ })
      .click();
    await page.locator(".results-empty-state").waitFor();
    await audit(app, "results-empty");

    // The switches lie below the first screen of Settings: one on, one off.
    await page.getByRole("navigation").getByRole("button", { name: "Settings" }).click();
    const restorePoints = page.getByRole("switch", { name: "Scan Restore Points" });
    await restorePoints.scrollIntoViewIfNeeded();
    if (!(await restorePoints.isChecked())) await restorePoints.click();
    await restorePoints.focus();
    await page.keyboard.press("Tab");
    await audit(app, "settings-switches");

    await page.getByRole("navigation").getByRole("button", { name: "Dashboard" }).click();
    await page.getByRole("button", { name: "Start Scan" }).click();
    await expect.poll(() => app!.pendingCount("start_scan")).toBe(1);
    await app.fail("start_scan", "Could not find USERPROFILE directory");
    await page.locator(".app-notice.error").waitFor();
    await audit(app, "notice-error");
  },
  auditTimeout,
);

test(
  "the word that settings could not be read, naming the long paths of their kept copies",
  async () => {
    const folder = "C:\\Users\\anastasia.konstantinopoulou\\AppData\\Local\\com.kelpa.app\\";
    const kept = [`${folder}monitor_config.json.unreadable`, `${folder}scan_volumes.json.unreadable`];
    app = await openApp(server.url, hostScript({ get_unreadable_settings: kept }), windowSize);
    const { page } = app;
    const alert = page.getByRole("alert");
    await alert.waitFor();
    for (const path of kept) expect(await alert.textContent()).toContain(path);
    await stopMotion(app);
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await screenshotBothThemes(page, "settings-reset");
    await audit(app, "settings-reset");
    await alert.getByRole("button", { name: "Dismiss" }).click();
    await expect.poll(() => alert.count()).toBe(0);
  },
  auditTimeout,
);

test(
  "the running-apps warning, and the clean's progress as assistive technology hears it",
  async () => {
    const chromeCache = "C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Cache";
    app = await openResultsPage(server.url, hostScript(), busyHome(), [chromeCache], "system");
    const { page } = app;
    await page.locator(".results-chip-label", { hasText: "System" }).click();
    await expect.poll(() => page.locator(".results-chip.active").count()).toBe(1);
    await audit(app, "results-filtered");
    await page.locator(".results-footer .btn-clean").click();
    await page.getByRole("dialog").locator(".btn-clean").click();
    await expect.poll(() => app!.pendingCount("check_running_apps")).toBe(1);
    await app.answer("check_running_apps", ["Chrome Cache"]);
    await page.getByRole("dialog", { name: "Close these apps first" }).waitFor();
    await audit(app, "running-apps");

    await page.getByRole("dialog").getByRole("button", { name: "Check again" }).click();
    await expect.poll(() => app!.pendingCount("check_running_apps")).toBe(1);
    await app.answer("check_running_apps", []);
    const bar = page.getByRole("progressbar", { name: "Cleaning progress" });
    await bar.waitFor();
    const status = page.locator(".cleaning-layout").getByRole("status");
    await app.emit("clean-progress", { current: 2, total: 5, path: chromeCache, bytesReclaimed: 0 });
    await expect.poll(() => bar.getAttribute("aria-valuenow")).toBe("40");
    expect(await bar.getAttribute("aria-valuemin")).toBe("0");
    expect(await bar.getAttribute("aria-valuemax")).toBe("100");
    expect(await status.textContent()).toBe("Cleaning 40% done");
    // Between steps of a tenth the spoken text stays as it is, so it is not read out again.
    await app.emit("clean-progress", { current: 12, total: 25, path: chromeCache, bytesReclaimed: 0 });
    await expect.poll(() => bar.getAttribute("aria-valuenow")).toBe("48");
    expect(await status.textContent()).toBe("Cleaning 40% done");
  },
  auditTimeout,
);

test(
  "the explorer's kept rows, picks and clean, and Settings with a Keep List and a history",
  async () => {
    const home = "C:\\Users\\ana";
    app = await openApp(
      server.url,
      hostScript({
        explorer_roots: [home, "D:\\"],
        get_monitor_config: monitorConfig({ keepPaths: [`${home}\\Projects\\thesis`], autoCleanEnabled: true }),
        shell_autostart_is_enabled: false,
      }),
    );
    const { page } = app;
    const history = [
      {
        at: "2026-03-02T10:15:00.000Z",
        freedBytes: 3 * GB,
        trashedBytes: GB / 2,
        items: [
          { path: `${home}\\AppData\\Local\\npm-cache\\_cacache`, mode: "deleted" },
          { path: `${home}\\Downloads\\setup-old.exe`, mode: "trash" },
        ],
        failed: 0,
      },
    ];
    await page.evaluate((h) => localStorage.setItem("kelpaCleanHistory", h), JSON.stringify(history));
    await page.reload();

    // The working panel while a folder is measured, then the answer from the index.
    await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
    await page.locator(".explorer-working").waitFor();
    await app.emit("explore-progress", { path: `${home}\\Videos\\holiday.mkv`, bytesScanned: 5 * GB });
    await audit(app, "explorer-measuring");
    await app.answer("explore_path", { ...homeListing(), fromCache: true });
    await page.locator(".explorer-cached").waitFor();
    // A kept row beside a picked one.
    await page.locator(".explorer-row", { hasText: "Downloads" }).getByRole("button", { name: "Keep" }).click();
    await page.getByRole("checkbox", { name: "Videos" }).check();
    await audit(app, "explorer-picks");
    await page.getByRole("button", { name: "Clean Selected" }).click();
    await page.getByRole("dialog", { name: "Review what will be removed" }).waitFor();
    await audit(app, "explorer-confirm");
    await page
      .getByRole("dialog")
      .getByRole("button", { name: /^Clean / })
      .click();
    await expect.poll(() => app!.pendingCount("clean_files")).toBe(1);
    await app.answer("clean_files", {
      success: true,
      reclaimedBytes: 0,
      trashedBytes: 3 * GB,
      untouchedPaths: [],
      errors: [],
    });
    await page.locator(".success-layout").waitFor();
    await audit(app, "success-trash");
    await page.getByRole("button", { name: "Empty Recycle Bin now" }).click();
    await page.getByRole("dialog", { name: "Empty the Recycle Bin?" }).waitFor();
    await audit(app, "empty-bin-confirm");
    await page.keyboard.press("Escape");

    await page.getByRole("navigation").getByRole("button", { name: "Settings" }).click();
    await page.getByRole("region", { name: "Cleaning History" }).scrollIntoViewIfNeeded();
    await page.locator(".history-item summary").first().click();
    await audit(app, "settings-history");

    // The Keep List could not be saved (a full disk): the program holds it all the same, and Settings says so.
    const held = [`${home}\\Projects\\thesis`, `${home}\\Downloads`];
    await app.setAnswer("get_monitor_config", monitorConfig({ keepPaths: held, autoCleanEnabled: true }));
    while ((await app.pendingCount("set_auto_clean_config")) > 0) {
      await app.fail("set_auto_clean_config", "No space left on device");
    }
    const unsaved = page.getByText(/^Your latest settings could not be saved/);
    await unsaved.waitFor();
    await unsaved.scrollIntoViewIfNeeded();
    await audit(app, "settings-unsaved");
  },
  auditTimeout,
);
