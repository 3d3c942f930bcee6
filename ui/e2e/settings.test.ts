// The Settings view against the scripted host: every card in its order, the theme that follows
// the system, the safety switches, auto-clean whose switches move only on the host's answer, Run
// Now with its last run, the Cleaning History and the support mail.
import { expect, test } from "vitest";
import { openApp, type AppPage } from "./support/browser";
import { layoutFaults } from "./support/layoutFaults";
import { hostScript, monitorConfig, screenshotBothThemes, servedPage } from "./support/pageKit";

const server = servedPage();
let app: AppPage | undefined;

const kept = "C:\\Users\\ana\\Projects\\thesis";
const history = [
  {
    at: "2026-03-02T10:15:00.000Z",
    freedBytes: 3 * 1024 ** 3,
    trashedBytes: 512 * 1024 ** 2,
    items: [
      { path: "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache", mode: "deleted" },
      { path: "C:\\Users\\ana\\Downloads\\setup-old.exe", mode: "trash" },
    ],
    failed: 0,
  },
];

const calls = async (a: AppPage, cmd: string) => (await a.calls()).filter((c) => c.cmd === cmd);

async function look(a: AppPage, card: string, name: string) {
  await a.page.getByRole("region", { name: card }).scrollIntoViewIfNeeded();
  await a.page.mouse.move(0, 0);
  expect.soft(await a.page.evaluate(layoutFaults), name).toEqual([]);
  await screenshotBothThemes(a.page, name);
}

test("every card, the theme, the safety switches and auto-clean as the host answers", async () => {
  app = await openApp(
    server.url,
    hostScript({
      get_monitor_config: monitorConfig({ keepPaths: [kept] }),
      get_prescan_status: { enabled: true, active: false, indexedDirs: 12345, lastRunAt: 0, currentPath: "" },
      shell_autostart_is_enabled: false,
      shell_version: "0.9.15",
      shell_open_url: null,
    }),
  );
  const { page } = app;
  await page.evaluate((h) => localStorage.setItem("kelpaCleanHistory", h), JSON.stringify(history));
  await page.reload();
  await page.evaluate(() => document.fonts.ready);
  await page.getByRole("navigation").getByRole("button", { name: "Settings" }).click();

  // The host's Keep List fills the page's empty one, and goes back with the auto-clean settings.
  await expect.poll(() => app!.pendingCount("set_auto_clean_config")).toBe(1);
  expect((await calls(app, "set_auto_clean_config"))[0].args).toEqual({
    enabled: false,
    intervalDays: 7,
    onLowDisk: true,
    belowBytes: 10000000000,
    keepPaths: [kept],
  });
  await app.answer("set_auto_clean_config", monitorConfig({ keepPaths: [kept] }));
  expect(await page.locator(".keep-list-path").allTextContents()).toEqual([kept]);
  expect(await page.locator(".settings-card-title").allTextContents()).toEqual([
    "Getting Started",
    "App Appearance",
    "Kelpa Safety Guidelines",
    "Background",
    "Automatic Cleanup",
    "Cleaning History",
    "Software Updates",
    "Support",
  ]);
  expect(
    await page.getByRole("region", { name: "Background" }).locator(".settings-row-desc").last().textContent(),
  ).toMatch(/ 12,345 folders measured so far\.$/);
  // The theme: "System" follows the system at once, a fixed choice no longer does.
  await page.emulateMedia({ colorScheme: "dark" });
  const theme = () => page.evaluate(() => document.documentElement.getAttribute("data-theme"));
  await expect.poll(theme).toBe("dark");
  await page.emulateMedia({ colorScheme: "light" });
  await expect.poll(theme).toBe("light");
  await page.getByRole("button", { name: "Dark", exact: true }).click();
  expect(await theme()).toBe("dark");
  await page.emulateMedia({ colorScheme: "light" });
  expect(await theme()).toBe("dark");
  expect(await page.evaluate(() => localStorage.getItem("kelpaTheme"))).toBe("dark");
  expect(await page.locator(".theme-btn.active").textContent()).toBe("Dark");
  await page.getByRole("button", { name: "System", exact: true }).click();
  await expect.poll(theme).toBe("light");

  await look(app, "App Appearance", "settings-top");

  // A safety switch is stored at once and sends nothing to the host.
  await page.getByRole("switch", { name: "Skip Node Modules & Git Repositories" }).click();
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem("kelpaSettings")!).skipNodeModules)).toBe(false);
  await page.getByRole("switch", { name: "Scan Restore Points" }).click();
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem("kelpaSettings")!).scanSnapshots)).toBe(true);
  expect(await calls(app, "set_auto_clean_config")).toHaveLength(1);

  // Auto-clean: the switch moves when the host has answered, and start at login is read again.
  const autoClean = page.getByRole("switch", { name: "Clean up automatically" });
  await autoClean.click();
  await expect.poll(() => app!.pendingCount("set_auto_clean_config")).toBe(1);
  expect(await autoClean.isChecked()).toBe(false);
  const loginReads = (await calls(app, "shell_autostart_is_enabled")).length;
  await app.setAnswer("shell_autostart_is_enabled", true);
  await app.answer("set_auto_clean_config", monitorConfig({ autoCleanEnabled: true, keepPaths: [kept] }));
  await expect.poll(() => autoClean.isChecked()).toBe(true);
  await expect.poll(() => page.getByRole("switch", { name: "Launch Kelpa at Login" }).isChecked()).toBe(true);
  expect((await calls(app, "shell_autostart_is_enabled")).length).toBe(loginReads + 1);
  const card = page.getByRole("region", { name: "Automatic Cleanup" });
  expect(await card.locator(".theme-btn.active").allTextContents()).toEqual(["Weekly", "10 GB"]);
  expect(await card.getByText(/^Cleans as soon as/).textContent()).toBe(
    "Cleans as soon as free space drops below 10 GB, at most every 6 hours.",
  );

  // A failed change the program did not take leaves every control as it was and says why.
  await app.setAnswer("get_monitor_config", monitorConfig({ autoCleanEnabled: true, keepPaths: [kept] }));
  await card.getByRole("button", { name: "Daily" }).click();
  await app.fail("set_auto_clean_config", "Permission denied");
  await expect
    .poll(() => page.locator(".app-notice").textContent())
    .toBe("Couldn't change automatic cleanup: Permission denied. Try again, or restart Kelpa if it keeps failing.");
  expect(await card.locator(".theme-btn.active").allTextContents()).toEqual(["Weekly", "10 GB"]);
  await page.locator(".app-notice").click();

  // Run Now: "Cleaning now…" until the run has finished, then its outcome.
  expect(await card.getByText("Not run yet.").count()).toBe(1);
  await card.getByRole("button", { name: "Run Now" }).click();
  await app.answer("run_auto_clean_now", true);
  await expect.poll(() => card.getByText("Cleaning now…").count()).toBe(1);
  expect(await card.getByRole("button", { name: "Run Now" }).isDisabled()).toBe(true);
  await app.setAnswer(
    "get_monitor_config",
    monitorConfig({
      autoCleanEnabled: true,
      keepPaths: [kept],
      lastAutoCleanAt: Math.floor(Date.now() / 1000),
      lastAutoCleanBytes: 58 * 1024 ** 2,
      lastAutoCleanTrigger: "manual",
    }),
  );
  await app.setAnswer("take_auto_clean_runs", [
    {
      at: Math.floor(Date.now() / 1000),
      bytes: 58 * 1024 ** 2,
      trigger: "manual",
      paths: ["C:\\Users\\ana\\AppData\\Local\\Temp\\setup.log", "C:\\Users\\ana\\AppData\\Local\\pip\\cache"],
    },
  ]);
  await app.emit("auto-clean-finished", true);
  await expect.poll(() => card.locator(".settings-row-desc").last().textContent()).toBe("Freed 58 MB today.");
  expect(await card.getByRole("button", { name: "Run Now" }).isDisabled()).toBe(false);
  await look(app, "Background", "settings-background");
  await look(app, "Automatic Cleanup", "settings-auto-clean");

  // Removing a kept path reaches the host's auto-clean with the same settings.
  await page.getByRole("button", { name: `Stop keeping ${kept}` }).click();
  await expect.poll(() => app!.pendingCount("set_auto_clean_config")).toBe(1);
  expect((await calls(app, "set_auto_clean_config")).at(-1)!.args).toEqual({
    enabled: true,
    intervalDays: 7,
    onLowDisk: true,
    belowBytes: 10000000000,
    keepPaths: [],
  });

  // The history: closed at first, opened on request; the run of automatic cleanup comes first.
  const entries = page.locator(".history-item");
  expect(await entries.count()).toBe(2);
  const run = entries.first();
  expect(await run.locator("summary").textContent()).toMatch(/Automatic cleanup · 58 MB freed$/);
  await run.locator("summary").click();
  expect(await run.locator(".history-path").allTextContents()).toEqual([
    "C:\\Users\\ana\\AppData\\Local\\Temp\\setup.log",
    "C:\\Users\\ana\\AppData\\Local\\pip\\cache",
  ]);
  await run.locator("summary").click();
  const entry = entries.last();
  expect(await entry.locator(".history-size").textContent()).toBe("3 GB freed");
  expect(await entry.locator("summary").textContent()).toMatch(/3 GB freed · 512 MB to Recycle Bin$/);
  expect(await entry.locator(".history-path").first().isVisible()).toBe(false);
  await entry.locator("summary").click();
  expect(await entry.locator(".history-mode").allTextContents()).toEqual(["Deleted", "Recycle Bin"]);
  await look(app, "Cleaning History", "settings-history");

  // Support: the mail carries the version and the last error of this run.
  await page.getByRole("button", { name: "Report a problem" }).click();
  const mail = String((await calls(app, "shell_open_url")).at(-1)!.args.url);
  expect(mail.startsWith("mailto:support@kelpa.app?subject=Kelpa%20problem%20(v0.9.15)&body=")).toBe(true);
  expect(decodeURIComponent(mail.split("&body=")[1])).toBe(
    "Version: 0.9.15\nSystem: Windows\nLast error: Couldn't change automatic cleanup: Permission denied. Try again, or restart Kelpa if it keeps failing.\nCleans so far: 2\n\nWhat happened:\n",
  );
  await look(app, "Support", "settings-support");

  // The low-space figure the user picks is the one the description names, in the same units.
  await app.answer("set_auto_clean_config", monitorConfig({ autoCleanEnabled: true }));
  await card.getByRole("button", { name: "25 GB" }).click();
  await expect.poll(() => app!.pendingCount("set_auto_clean_config")).toBe(1);
  expect((await calls(app, "set_auto_clean_config")).at(-1)!.args.belowBytes).toBe(25 * 1024 ** 3);
  await app.answer(
    "set_auto_clean_config",
    monitorConfig({ autoCleanEnabled: true, autoCleanBelowBytes: 25 * 1024 ** 3 }),
  );
  await expect
    .poll(() => card.getByText(/^Cleans as soon as/).textContent())
    .toBe("Cleans as soon as free space drops below 25 GB, at most every 6 hours.");
  expect(await card.locator(".theme-btn.active").allTextContents()).toEqual(["Weekly", "25 GB"]);
  await look(app, "Automatic Cleanup", "settings-low-space-threshold");
});

test("runs of automatic cleanup made while the window was closed are each listed once, also after a restart", async () => {
  const now = Math.floor(Date.now() / 1000);
  const local = "C:\\Users\\ana\\AppData\\Local";
  const run = (hoursAgo: number, bytes: number, trigger: string, paths: string[]) => ({
    at: now - hoursAgo * 3600,
    bytes,
    trigger,
    paths,
  });
  const script = hostScript({
    get_monitor_config: monitorConfig({
      autoCleanEnabled: true,
      lastAutoCleanAt: now - 3 * 3600,
      lastAutoCleanBytes: 2_400_000_000,
      lastAutoCleanTrigger: "lowDisk",
    }),
  });
  // The host answers each run once: the test gives every take its answer.
  delete script.answers.take_auto_clean_runs;
  app = await openApp(server.url, script);
  const { page } = app;
  await expect.poll(() => app!.pendingCount("take_auto_clean_runs")).toBe(1);
  await app.answer("take_auto_clean_runs", [
    run(50, 11_953_766, "schedule", [`${local}\\Temp\\setup.log`]),
    run(3, 2_400_000_000, "lowDisk", [`${local}\\npm-cache\\_cacache`, `${local}\\pip\\cache`]),
  ]);
  await page.getByRole("navigation").getByRole("button", { name: "Settings" }).click();
  const summaries = page.locator(".history-item summary");
  await expect.poll(() => summaries.count()).toBe(2);
  expect(await summaries.allTextContents()).toEqual([
    expect.stringMatching(/Automatic cleanup · 2.2 GB freed$/),
    expect.stringMatching(/Automatic cleanup · 11.4 MB freed$/),
  ]);
  await summaries.first().click();
  expect(await page.locator(".history-item").first().locator(".history-path").allTextContents()).toEqual([
    `${local}\\npm-cache\\_cacache`,
    `${local}\\pip\\cache`,
  ]);
  await look(app, "Cleaning History", "settings-history-closed-window-runs");

  // A restart: the host has nothing left to hand over, and the two runs are still listed once.
  await page.reload();
  await expect.poll(() => app!.pendingCount("take_auto_clean_runs")).toBe(1);
  await app.answer("take_auto_clean_runs", []);
  await page.getByRole("navigation").getByRole("button", { name: "Settings" }).click();
  await expect.poll(() => summaries.count()).toBe(2);

  // A run that finishes while the window is open is taken at once.
  await app.emit("auto-clean-finished", true);
  await expect.poll(() => app!.pendingCount("take_auto_clean_runs")).toBe(1);
  await app.answer("take_auto_clean_runs", [run(0, 1_048_576, "manual", [`${local}\\Temp\\build`])]);
  await expect.poll(() => summaries.count()).toBe(3);
  expect(await summaries.first().textContent()).toMatch(/Automatic cleanup · 1 MB freed$/);
});

test("settings the host cannot read: a notice in place, nothing sent, the rest usable", async () => {
  const script = hostScript({ shell_autostart_is_enabled: false });
  script.failures = { get_monitor_config: "poisoned lock: another task failed inside" };
  app = await openApp(server.url, script);
  const { page } = app;
  await page.evaluate(() => localStorage.setItem("kelpaCleanHistory", "[{not json"));
  await page.reload();
  await page.getByRole("navigation").getByRole("button", { name: "Settings" }).click();
  await expect
    .poll(() => page.locator(".settings-load-error").textContent())
    .toBe("Automatic cleanup settings could not be read: poisoned lock: another task failed inside");
  expect(await page.getByRole("region", { name: "Automatic Cleanup" }).count()).toBe(0);
  expect(await page.locator(".history-unreadable").textContent()).toBe(
    "Part of the stored history could not be read and is not shown.",
  );
  await page.getByRole("switch", { name: "Ignore System Write Failures" }).click();
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem("kelpaSettings")!).ignoreSystemWriteFailures)).toBe(
    false,
  );
  expect(await calls(app, "set_auto_clean_config")).toHaveLength(0);
  await look(app, "Cleaning History", "settings-unreadable");
});
