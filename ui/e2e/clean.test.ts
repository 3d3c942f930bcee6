// The clean flow in the browser against the scripted host: the Keep action, the confirmation, the
// running-apps warning, progress, the success view, the Recycle Bin and the failure paths.
import { describe, expect, test } from "vitest";
import { type AppPage } from "./support/browser";
import {
  expectTabStaysInside,
  focused,
  focusRing,
  GB,
  hostScript,
  openResultsPage,
  screenshotBothThemes,
  servedPage,
} from "./support/pageKit";
import type { FakeHostScript } from "./support/fakeHost";
import { busyHome, item, scanResults, sharedFolders, sub } from "../src/test/scanFixture";
import type { ScanResults } from "../src/model/records";

const MB = 1024 ** 2;
const temp = "C:\\Users\\ana\\AppData\\Local\\Temp";
const buildCache = `${temp}\\build-cache`;
const setupLog = `${temp}\\setup.log`;
const crashDumps = "C:\\Users\\ana\\AppData\\Local\\CrashDumps";
const npmCache = "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache";
const pipCache = "C:\\Users\\ana\\AppData\\Local\\pip\\Cache\\http";
const chromeCache = "C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Cache";
const holiday = "C:\\Users\\ana\\Videos\\holiday.mkv";
const modelDownloads = "C:\\Users\\ana\\Downloads\\model.gguf";
const modelDocuments = "C:\\Users\\ana\\Documents\\model.gguf";

/** What a scan of the busy home pre-selects. */
const preselected = [
  buildCache,
  setupLog,
  `${crashDumps}\\app.dmp`,
  "C:\\Users\\ana\\AppData\\Roaming\\OldEditor",
  npmCache,
  pipCache,
  chromeCache,
];

const server = servedPage();
let app: AppPage | undefined;

const openResults = (script: FakeHostScript, results: ScanResults, selected: string[], group: string) =>
  openResultsPage(server.url, script, results, selected, group);

const storedJson = (a: AppPage, storage: "localStorage" | "sessionStorage", key: string) =>
  a.page.evaluate(([s, k]) => JSON.parse(window[s as "localStorage"].getItem(k) ?? "null"), [storage, key]);
const lastCall = async (a: AppPage, cmd: string) => (await a.calls()).filter((c) => c.cmd === cmd).pop()?.args;
const rowNames = (a: AppPage) => a.page.locator(".list-item-card .list-item-title").allTextContents();

describe("cleaning from the results", () => {
  test("keep a path, confirm, close the running app, clean with progress and see what was freed", async () => {
    app = await openResults(hostScript(), busyHome(), preselected, "system");
    const { page } = app;
    expect(await page.locator(".selected-size-value").textContent()).toBe("7.3 GB");

    // Check and Keep show without a pointer over the row, so a touch screen finds them too.
    const gradle = page.locator(".list-item-card", { hasText: "Gradle Caches" });
    for (const name of ["Always keep Gradle Caches", "Copy command to check the size of Gradle Caches"]) {
      const button = gradle.getByRole("button", { name });
      expect(await button.evaluate((el) => getComputedStyle(el).opacity)).toBe("1");
      expect(await button.isVisible()).toBe(true);
    }
    // Keep, pressed from the keyboard, keeps the tool's folder, says so, and the row leaves the
    // selection for good; the focus stays on the row, on its "Kept", with its ring showing.
    const crash = page.locator(".list-item-group", { hasText: "Crash Dumps" });
    await crash.getByRole("button", { name: "Always keep Crash Dumps" }).focus();
    await page.keyboard.press("Enter");
    expect(await page.getByRole("checkbox", { name: "app.dmp" }).isChecked()).toBe(false);
    expect(await page.getByRole("checkbox", { name: "app.dmp" }).isDisabled()).toBe(true);
    expect(await page.getByRole("checkbox", { name: "Crash Dumps" }).isDisabled()).toBe(true);
    expect(await crash.locator(".kept-tag").textContent()).toBe("Kept");
    expect(await focusRing(page)).toEqual({ text: "Kept", ring: "solid 2px" });
    expect(await page.locator(".app-notice").textContent()).toContain("Crash Dumps is on your Keep List");
    expect((await storedJson(app, "localStorage", "kelpaSettings")).keepPaths).toEqual([crashDumps]);
    expect(await page.locator(".selected-size-value").textContent()).toBe("6.9 GB");
    // The notice floats clear of the footer, so Clean can be pressed while it shows.
    const underCleanButton = await page.getByRole("button", { name: "Clean 6.9 GB" }).evaluate((el) => {
      const box = el.getBoundingClientRect();
      return el.contains(document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2));
    });
    expect(underCleanButton).toBe(true);
    await crash.scrollIntoViewIfNeeded();
    await screenshotBothThemes(page, "results-kept-row");
    await page.locator(".item-list-container").evaluate((el) => el.scrollTo(0, 0));
    await page.mouse.move(0, 0);
    await screenshotBothThemes(page, "results-list");

    await page.getByRole("button", { name: "Clean 6.9 GB" }).click();
    const confirm = page.getByRole("dialog", { name: "Review what will be removed" });
    await confirm.waitFor();
    expect(await confirm.locator(".clean-confirm-note").textContent()).toBe(
      "This cleans the items you checked in Free up space now. Items selected in other sections are not affected.",
    );
    expect(await confirm.locator(".clean-confirm-modes li").allTextContents()).toEqual([
      "Deleted for good: System, Developer & IDEs, AI Desktop Apps, General Apps. These do not go to the Recycle Bin.",
    ]);
    expect(await confirm.locator(".clean-confirm-row").allTextContents()).toEqual([
      "System1.5 GB",
      "Developer & IDEs3.4 GB",
      "AI Desktop Apps900 MB",
      "General Apps1.1 GB",
      "Total6.9 GB",
    ]);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Cancel");
    await screenshotBothThemes(page, "clean-confirm");
    await page.keyboard.press("Escape");
    expect(await confirm.count()).toBe(0);
    expect((await app.calls()).some((c) => c.cmd === "check_running_apps" || c.cmd === "clean_files")).toBe(false);

    await page.getByRole("button", { name: "Clean 6.9 GB" }).click();
    await confirm.getByRole("button", { name: "Clean 6.9 GB" }).click();
    await expect.poll(() => app!.pendingCount("check_running_apps")).toBe(1);
    expect(await lastCall(app, "check_running_apps")).toEqual({ names: ["Chrome Cache", "Pip Cache"] });
    await app.answer("check_running_apps", ["Chrome Cache"]);
    const warning = page.getByRole("dialog", { name: "Close these apps first" });
    await warning.waitFor();
    expect(await warning.locator(".clean-confirm-row").allTextContents()).toEqual(["Chrome Cache"]);
    await screenshotBothThemes(page, "running-apps");
    await warning.getByRole("button", { name: "Check again" }).click();
    await expect.poll(() => warning.getByRole("button", { name: "Checking…" }).isDisabled()).toBe(true);
    await app.answer("check_running_apps", []);

    await page.locator(".cleaning-layout").waitFor();
    await expect.poll(() => app!.pendingCount("clean_files")).toBe(1);
    expect(await lastCall(app, "clean_files")).toEqual({
      paths: [buildCache, setupLog, npmCache, pipCache, chromeCache],
      trashPaths: [],
      ignoreSystemWriteFailures: true,
      keepPaths: [crashDumps],
    });
    expect(await page.locator(".cleaning-sub").textContent()).toBe("Removing selected files...");
    await app.emit("clean-progress", { current: 2, total: 5, path: setupLog, bytesReclaimed: GB });
    await expect
      .poll(() => page.locator(".scan-progress-meta").textContent())
      .toBe("Removing 2 of 5 items · 1 GB cleaned");
    expect(await page.locator(".cleaning-layout .scanning-path").textContent()).toBe(setupLog);
    // Inside a large folder the same item comes again, with a file of it and the bytes counting on.
    await app.emit("clean-progress", { current: 3, total: 5, path: npmCache, bytesReclaimed: GB + 2 * MB });
    await app.emit("clean-progress", {
      current: 3,
      total: 5,
      path: `${npmCache}\\index-v5\\00\\1f`,
      bytesReclaimed: GB + 300 * MB,
    });
    await expect
      .poll(() => page.locator(".scan-progress-meta").textContent())
      .toBe("Removing 3 of 5 items · 1.3 GB cleaned");
    expect(await page.locator(".cleaning-layout .scanning-path").textContent()).toBe(`${npmCache}\\index-v5\\00\\1f`);
    await screenshotBothThemes(page, "cleaning");

    await app.setAnswer("get_disk_status", {
      total: 512 * GB,
      free: 125.5 * GB,
      used: 386.5 * GB,
      percentageUsed: 75.5,
      purgeable: 0,
    });
    await app.answer("clean_files", {
      success: true,
      reclaimedBytes: 5.5 * GB,
      trashedBytes: 0,
      untouchedPaths: [],
      // Part of the Chrome cache went before the rest was found in use; the pip cache had gone already.
      errors: [{ path: chromeCache, error: "Skipped: in use by another program", freedBytes: 600 * MB }],
      gonePaths: [pipCache],
    });
    await page.locator(".success-layout").waitFor();
    expect(await page.locator(".success-size").textContent()).toBe("5.5 GB");
    expect(await page.locator(".success-title").textContent()).toBe("freed on your PC");
    await expect
      .poll(() => page.getByLabel("Free space before and after cleaning").textContent())
      .toBe("Free space 120 GB → 125.5 GB");
    expect(await page.locator(".success-trash-box").count()).toBe(0);
    expect(await page.locator(".cleanup-warning-body").textContent()).toBe(
      "1 item was left in place:Cache Skipped: in use by another program",
    );
    expect(await page.locator(".success-gone").textContent()).toBe(
      "1 selected item was already gone before the clean (900 MB), so that space was not freed by it.",
    );
    await screenshotBothThemes(page, "success-freed");

    const [entry] = await storedJson(app, "localStorage", "kelpaCleanHistory");
    expect(entry).toMatchObject({ freedBytes: 5.5 * GB, trashedBytes: 0, failed: 1 });
    expect(entry.items).toEqual([buildCache, setupLog, npmCache].map((path) => ({ path, mode: "deleted" })));

    await page.getByRole("button", { name: "Done" }).click();
    await page.getByRole("button", { name: /^Free up space now/ }).click();
    expect(await rowNames(app)).toEqual(["Gradle Caches", "Chrome Cache", "Crash Dumps"]);
    // The row that failed part way shows what is left of it.
    expect(await page.locator(".selected-size-value").textContent()).toBe("526.4 MB");
    expect(await storedJson(app, "sessionStorage", "selectedPaths")).toEqual([
      "C:\\Users\\ana\\AppData\\Roaming\\OldEditor",
      chromeCache,
    ]);
  });

  test("Keep on a row found in a folder every program shares keeps what it lists, and says so", async () => {
    app = await openResults(hostScript(), busyHome(), preselected, "system");
    const { page } = app;
    const tempRow = page.locator(".list-item-group", { hasText: "User Temp" });
    await tempRow.getByRole("button", { name: "Always keep User Temp" }).click();
    expect(await page.locator(".app-notice").textContent()).toBe(
      "The 2 items under User Temp are on your Keep List. Kelpa won’t offer or remove them again, but new ones there may still be offered.",
    );
    expect((await storedJson(app, "localStorage", "kelpaSettings")).keepPaths).toEqual([buildCache, setupLog]);
    expect(await tempRow.locator(".kept-tag").getAttribute("title")).toBe(
      "The items listed here are on your Keep List: Kelpa never offers or removes them",
    );
    expect(await page.locator(".selected-size-value").textContent()).toBe("5.8 GB");
    await page.mouse.move(0, 0);
    await screenshotBothThemes(page, "results-kept-items");
  });

  test("own files go to the Recycle Bin, one copy of a duplicate is kept, and the bin can be emptied", async () => {
    app = await openResults(hostScript(), busyHome(), [holiday, modelDownloads, modelDocuments], "largeFiles");
    const { page } = app;
    await page.locator(".results-footer .btn-clean").click();
    await expect
      .poll(() => page.getByRole("status").textContent())
      .toBe("Keep at least one copy of model.gguf. Untick one copy, then clean again.");
    expect(await page.getByRole("dialog").count()).toBe(0);

    await page.getByRole("checkbox", { name: "model.gguf in C:\\Users\\ana\\Downloads", exact: true }).uncheck();
    expect(await page.getByRole("checkbox", { name: "model.gguf — 3 copies" }).isChecked()).toBe(true);
    await page.getByRole("status").click();
    await page.mouse.move(0, 0);
    await screenshotBothThemes(page, "results-list-own-files");
    await page.getByRole("button", { name: "Clean 10.5 GB" }).click();
    const confirm = page.getByRole("dialog", { name: "Review what will be removed" });
    expect(await confirm.locator(".clean-confirm-modes li").allTextContents()).toEqual([
      "To the Recycle Bin: Large & Old Files, Duplicate Files. You can still restore these from there.",
    ]);
    await confirm.getByRole("button", { name: "Clean 10.5 GB" }).click();
    await expect.poll(() => app!.pendingCount("clean_files")).toBe(1);
    expect(await lastCall(app, "clean_files")).toMatchObject({
      paths: [holiday, modelDocuments],
      trashPaths: [holiday, modelDocuments],
    });
    expect((await app.calls()).some((c) => c.cmd === "check_running_apps")).toBe(false);
    await app.answer("clean_files", {
      success: true,
      reclaimedBytes: 0,
      trashedBytes: 10.5 * GB,
      untouchedPaths: [],
      errors: [],
    });

    await page.locator(".success-layout").waitFor();
    expect(await page.locator(".success-size").textContent()).toBe("10.5 GB");
    expect(await page.locator(".success-title").textContent()).toBe("moved to the Recycle Bin on your PC");
    expect(await page.locator(".success-trash-box p").textContent()).toBe(
      "Your files are in the Recycle Bin, so you can still restore them. That space comes back once the Recycle Bin is emptied.",
    );
    await screenshotBothThemes(page, "success-recycle-bin");
    expect((await storedJson(app, "localStorage", "kelpaCleanHistory"))[0].items).toEqual([
      { path: holiday, mode: "trash" },
      { path: modelDocuments, mode: "trash" },
    ]);

    // Emptying asks first, Cancel focused: everything in the bin goes, not only this clean's files.
    const emptyNow = page.getByRole("button", { name: "Empty Recycle Bin now" });
    await emptyNow.click();
    const ask = page.getByRole("dialog", { name: "Empty the Recycle Bin?" });
    expect(await ask.locator(".clean-confirm-row").allTextContents()).toEqual([
      "Moved there by this clean2 items, 10.5 GB",
      "Found there by the last scan3 items, 2 GB",
    ]);
    expect(await focused(app)).toEqual({ text: "Cancel", inDialog: true });
    await expectTabStaysInside(app);
    await ask.getByRole("button", { name: "Cancel" }).focus();
    await page.mouse.move(0, 0);
    await screenshotBothThemes(page, "empty-bin-confirm");
    await page.keyboard.press("Enter");
    await expect.poll(() => ask.count()).toBe(0);
    expect((await app.calls()).some((c) => c.cmd === "empty_trash")).toBe(false);
    // Confirmed from the keyboard: the focus and the spoken status go to the new figure.
    await emptyNow.focus();
    await page.keyboard.press("Enter");
    await page.keyboard.press("Tab");
    expect(await focused(app)).toEqual({ text: "Empty Recycle Bin", inDialog: true });
    await page.keyboard.press("Enter");
    await expect.poll(() => page.getByRole("button", { name: "Emptying…" }).isDisabled()).toBe(true);
    expect(await page.evaluate(() => document.activeElement?.tagName)).not.toBe("BODY");
    await app.answer("empty_trash", 12 * GB);
    await expect.poll(() => page.locator(".success-trash-box").count()).toBe(0);
    expect(await page.locator(".success-size").textContent()).toBe("12 GB");
    await expect.poll(() => focused(app!)).toEqual({ text: "12 GBfreed on your PC", inDialog: false });
    expect(await page.getByTestId("announcer").textContent()).toBe("Recycle Bin emptied. 12 GB freed.");
    await screenshotBothThemes(page, "success-bin-emptied");
    expect((await storedJson(app, "localStorage", "kelpaCleanHistory"))[0]).toMatchObject({
      freedBytes: 12 * GB,
      items: [{ path: "Recycle Bin", mode: "deleted" }],
      kind: "emptiedBin",
    });
    expect(await page.locator(".success-title").textContent()).toBe("freed on your PC");

    await page.getByRole("button", { name: "Done" }).click();
    await page.getByRole("button", { name: /^Find what is hogging/ }).click();
    expect(await rowNames(app)).toEqual(["webshop"]);
  });

  test("a folder two categories offer counts once, and cleaning it in one goal clears it from the other", async () => {
    const home = "C:\\Users\\ana";
    const ollama = `${home}\\.ollama\\models`;
    const gradle = `${home}\\.gradle`;
    const picked = [ollama, gradle, `${ollama}\\blobs`, `${gradle}\\caches\\modules-2`];
    app = await openResults(hostScript(), sharedFolders(), picked, "orphanedCaches");
    const { page } = app;
    const sidebarSizes = () => page.locator(".nav-item-size").allTextContents();
    expect(await sidebarSizes()).toEqual(["15.5 GB", "15.5 GB"]);
    expect(await page.locator(".header-storage-free").textContent()).toBe("3 GB safe to clean");
    expect(await page.locator(".selected-size-value").textContent()).toBe("13.5 GB");

    await page.getByRole("button", { name: "Clean 13.5 GB" }).click();
    const confirm = page.getByRole("dialog", { name: "Review what will be removed" });
    expect(await confirm.locator(".clean-confirm-row").allTextContents()).toEqual([
      "Orphaned Tool Caches13.5 GB",
      "Total13.5 GB",
    ]);
    await confirm.getByRole("button", { name: "Clean 13.5 GB" }).click();
    await expect.poll(() => app!.pendingCount("clean_files")).toBe(1);
    expect((await lastCall(app, "clean_files"))?.paths).toEqual([ollama, gradle]);
    await app.answer("clean_files", { success: true, reclaimedBytes: 13.5 * GB, trashedBytes: 0, errors: [] });
    await page.locator(".success-layout").waitFor();

    // What lay inside the removed folders is gone from the other goal too, and no longer picked.
    await page.getByRole("button", { name: /Free up space now/ }).click();
    expect(await rowNames(app)).toEqual(["Conda Package Cache", "User Temp"]);
    expect(await sidebarSizes()).toEqual(["3 GB", "2 GB"]);
    expect(await page.locator(".selected-size-value").textContent()).toBe("0 B");
  });

  test("a clean the host refuses changes nothing and says why", async () => {
    app = await openResults(hostScript({ check_running_apps: [] }), busyHome(), preselected, "system");
    const { page } = app;
    await app.setFailure("clean_files", "Could not find USERPROFILE directory");
    await page.getByRole("button", { name: "Clean 7.3 GB" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Clean 7.3 GB" }).click();
    await expect
      .poll(() => page.getByRole("status").textContent())
      .toBe("Failed to clean files: Could not find USERPROFILE directory");
    expect(await page.locator(".panel-title h1").textContent()).toBe("Free up space now");
    expect(await rowNames(app)).toEqual([
      "Gradle Caches",
      "npm Cache",
      "User Temp",
      "Chrome Cache",
      "Pip Cache",
      "Crash Dumps",
    ]);
    expect(await page.locator(".selected-size-value").textContent()).toBe("7.3 GB");
    expect(await storedJson(app, "localStorage", "kelpaCleanHistory")).toBeNull();

    await page.getByRole("status").click();
    await page.getByRole("checkbox", { name: "setup.log" }).uncheck();
    const userTemp = page.getByRole("checkbox", { name: "User Temp" });
    expect(await userTemp.evaluate((box: HTMLInputElement) => box.indeterminate)).toBe(true);
    await page.getByRole("searchbox", { name: "Filter by name or path" }).fill("temp");
    expect(await page.locator(".category-detail-count").textContent()).toBe("1 item");
    await page.mouse.move(0, 0);
    await screenshotBothThemes(page, "results-list-search");
  });

  test("restore points that cannot be removed are told apart; the files cleaned with them still count", async () => {
    const results = busyHome();
    results.snapshots = {
      size: 0,
      supported: true,
      requiresAdmin: false,
      items: [
        {
          id: "{3808876b-c176-4e48-b7ae-04046e6cc752}",
          name: "Windows Update restore point",
          date: "2026-12-01",
          size: 0,
        },
      ],
    };
    const snapshot = "snapshot://{3808876b-c176-4e48-b7ae-04046e6cc752}";
    app = await openResults(
      hostScript({
        clean_files: { success: true, reclaimedBytes: 0, trashedBytes: 6.5 * GB, untouchedPaths: [], errors: [] },
      }),
      results,
      [holiday, snapshot],
      "snapshots",
    );
    const { page } = app;
    await app.setFailure("delete_snapshots", "Error: vssadmin is not available");
    await page.getByRole("button", { name: "Clean 6.5 GB" }).click();
    const confirm = page.getByRole("dialog", { name: "Review what will be removed" });
    expect(await confirm.locator(".clean-confirm-row.total").textContent()).toBe("Total6.5 GB + 1 restore point");
    await confirm.getByRole("button", { name: "Clean 6.5 GB" }).click();

    await page.locator(".success-layout").waitFor();
    expect(await page.getByRole("status").textContent()).toBe(
      "Restore points were not removed: Error: vssadmin is not available",
    );
    expect(await lastCall(app, "delete_snapshots")).toEqual({ ids: ["{3808876b-c176-4e48-b7ae-04046e6cc752}"] });
    const [entry] = await storedJson(app, "localStorage", "kelpaCleanHistory");
    expect(entry).toMatchObject({ trashedBytes: 6.5 * GB, failed: 0, items: [{ path: holiday, mode: "trash" }] });
    expect(await storedJson(app, "sessionStorage", "selectedPaths")).toEqual([snapshot]);
    const left = await storedJson(app, "sessionStorage", "scanResults");
    expect([left.largeFiles.items.length, left.snapshots.items.length]).toEqual([0, 1]);
  });
});

describe("a long list", () => {
  test("draws only the rows near what is visible, and scrolls to the last", async () => {
    const caches = Array.from({ length: 3000 }, (_, i) =>
      item(`Cache ${i + 1}`, `C:\\Users\\ana\\AppData\\Local\\cache${i + 1}`, "free", [
        sub(`C:\\Users\\ana\\AppData\\Local\\cache${i + 1}\\data`, (3000 - i) * MB),
      ]),
    );
    app = await openResults(hostScript(), scanResults({ items: { developerJunk: caches } }), [], "developer");
    const { page } = app;
    expect(await page.locator(".category-detail-count").textContent()).toBe("3000 items");
    const drawn = () => page.locator("[data-row-id]").count();
    expect(await drawn()).toBeLessThan(60);
    expect(await page.locator(".list-item-title").first().textContent()).toBe("Cache 1");

    const list = page.locator(".item-list-container");
    await list.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await expect.poll(() => page.locator(".list-item-title").last().textContent()).toBe("Cache 3000");
    await list.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await expect
      .poll(() => page.getByText("Every size can be checked yourself: Check copies the command.").isVisible())
      .toBe(true);
    expect(await drawn()).toBeLessThan(60);

    await page.getByRole("searchbox", { name: "Filter by name or path" }).fill("cache2999");
    await expect.poll(() => rowNames(app!)).toEqual(["Cache 2999"]);
  });
});
