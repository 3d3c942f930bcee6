// Explore Disk against the scripted host: a live listing with its progress, one from the index,
// Keep, picks that never outlive their folder, a clean that sends every pick to the Recycle Bin,
// and a folder that cannot be listed.
import { expect, test } from "vitest";
import { join } from "node:path";
import { openApp, windowSize, type AppPage } from "./support/browser";
import { openWalkablePage } from "./support/everyView";
import { layoutFaults } from "./support/layoutFaults";
import {
  answerWhenAsked,
  artifacts,
  expectTabStaysInside,
  focused,
  focusRing,
  GB,
  homeListing,
  hostScript,
  listing,
  monitorConfig,
  openResultsPage,
  screenshotBothThemes,
  servedPage,
} from "./support/pageKit";
import { duplicateSet, file, scanResults, sub } from "../src/test/scanFixture";

const server = servedPage();
let app: AppPage | undefined;

const home = "C:\\Users\\ana";
const MB = 1024 ** 2;
const videos = `${home}\\Videos`;

const lastArgs = async (a: AppPage, cmd: string) => (await a.calls()).filter((c) => c.cmd === cmd).at(-1)?.args;

test("browse, keep, pick and clean: every pick goes to the Recycle Bin", async () => {
  app = await openApp(
    server.url,
    hostScript({
      explorer_roots: [home, "D:\\"],
      get_monitor_config: monitorConfig(),
      shell_autostart_is_enabled: false,
    }),
  );
  const { page } = app;
  await page.evaluate(() => document.fonts.ready);
  await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
  await expect.poll(() => app!.pendingCount("explore_path")).toBe(1);
  expect(await lastArgs(app, "explore_path")).toEqual({ path: "" });

  // A live listing: the working panel follows "explore-progress".
  const working = page.locator(".explorer-working");
  expect(await working.locator(".explorer-working-detail").textContent()).toBe("Opening folder…");
  await app.emit("explore-progress", { path: `${videos}\\holiday.mkv`, bytesScanned: 5 * GB });
  await expect.poll(() => working.locator(".explorer-working-count").textContent()).toBe("5 GB measured so far");
  expect(await working.locator(".explorer-working-detail").textContent()).toBe(`${videos}\\holiday.mkv`);
  expect(await page.locator(".explorer-up").isDisabled()).toBe(true);
  await page.mouse.move(0, 0);
  expect(await page.evaluate(layoutFaults)).toEqual([]);
  await screenshotBothThemes(page, "explorer-measuring");

  await app.answer("explore_path", homeListing());
  await page.locator(".explorer-list").waitFor();
  expect(await page.locator(".explorer-label").allTextContents()).toEqual([
    "Videos",
    "Downloads",
    "Documents",
    "notes.txt",
  ]);
  expect(
    await page.locator(".explorer-bar-fill").evaluateAll((bars) => bars.map((b) => (b as HTMLElement).style.width)),
  ).toEqual(["100%", "30%", "10%", "2%"]);
  expect(await page.locator(".explorer-crumb").allTextContents()).toEqual(["C:", "Users", "ana"]);
  expect(await page.locator(".explorer-root-btn").allTextContents()).toEqual([home, "D:\\"]);
  expect(await page.locator(".explorer-up").getAttribute("title")).toBe("Already at the top level Kelpa can manage");
  expect(await page.locator(".explorer-cached").count()).toBe(0);
  expect(await page.evaluate(layoutFaults)).toEqual([]);
  await screenshotBothThemes(page, "explorer-home");

  // A folder from the index: no waiting, the note says so.
  await page.getByRole("button", { name: "Videos", exact: true }).click();
  await expect.poll(() => lastArgs(app!, "explore_path")).toEqual({ path: videos });
  await app.answer(
    "explore_path",
    listing(
      videos,
      [
        ["holiday.mkv", 3 * GB, "file"],
        ["Raw", 2 * GB, "directory"],
        ["trailer.mp4", GB / 2, "file"],
      ],
      { fromCache: true },
    ),
  );
  await expect
    .poll(() => page.locator(".explorer-cached").textContent())
    .toBe("⚡ Shown from Kelpa’s background index — no waiting.");
  expect(await page.locator(".explorer-up").isDisabled()).toBe(false);

  // Keep: the row dims, leaves the picks, its box cannot be ticked, and the host's auto-clean
  // learns of it.
  await page.getByRole("checkbox", { name: "holiday.mkv" }).check();
  await page.getByRole("checkbox", { name: "Raw" }).check();
  expect(await page.locator(".explorer-footer-summary").textContent()).toContain("2 selected");
  await page.locator(".explorer-row", { hasText: "Raw" }).getByRole("button", { name: "Keep" }).click();
  expect(await page.locator(".explorer-footer-summary").textContent()).toContain("1 selected");
  expect(await page.locator(".app-notice").textContent()).toContain("Raw is on your Keep List");
  const raw = page.locator(".explorer-row", { hasText: "Raw" });
  expect(await raw.getAttribute("class")).toBe("explorer-row kept");
  expect(await raw.locator(".explorer-kept-tag").textContent()).toBe("Kept");
  // Pressed with the mouse, Keep hands the focus to "Kept" with the same ring as in the results.
  expect(await focusRing(page)).toEqual({ text: "Kept", ring: "solid 2px" });
  await screenshotBothThemes(page, "explorer-kept-row");
  expect(await raw.getByRole("checkbox").isDisabled()).toBe(true);
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem("kelpaSettings")!).keepPaths)).toEqual([
    `${videos}\\Raw`,
  ]);
  await expect.poll(() => lastArgs(app!, "set_auto_clean_config")).toMatchObject({ keepPaths: [`${videos}\\Raw`] });
  await page.getByRole("checkbox", { name: "trailer.mp4" }).check();
  expect(await page.locator(".explorer-footer-summary").textContent()).toBe("2 selected · 3.5 GB");
  await page.mouse.move(0, 0);
  expect(await page.evaluate(layoutFaults)).toEqual([]);
  await screenshotBothThemes(page, "explorer-picks");

  // Another folder drops the picks: none can be sent for rows no longer on screen.
  await page.locator(".explorer-up").click();
  await expect.poll(() => lastArgs(app!, "explore_path")).toEqual({ path: home });
  await app.answer("explore_path", homeListing());
  await expect.poll(() => page.locator(".explorer-footer").count()).toBe(0);
  await page.getByRole("button", { name: "Videos", exact: true }).click();
  await app.answer("explore_path", listing(videos, [["holiday.mkv", 3 * GB, "file"]]));
  await page.getByRole("checkbox", { name: "holiday.mkv" }).check();

  // The clean: listed in full, focus held by the dialog, no running-apps check, all to the bin.
  await page.getByRole("button", { name: "Clean Selected" }).click();
  const dialog = page.getByRole("dialog", { name: "Review what will be removed" });
  await dialog.waitFor();
  expect(await dialog.locator(".clean-confirm-note").textContent()).toBe(
    "These were picked by hand while browsing, so each one is listed in full below. Nothing selected elsewhere is affected.",
  );
  expect(await dialog.locator(".clean-confirm-row").allTextContents()).toEqual([
    `${videos}\\holiday.mkv3 GB`,
    "Total3 GB",
  ]);
  expect(await focused(app)).toEqual({ text: "Cancel", inDialog: true });
  await expectTabStaysInside(app);
  await screenshotBothThemes(page, "explorer-confirm");
  await dialog.getByRole("button", { name: "Clean 3 GB" }).click();
  await expect.poll(() => app!.pendingCount("clean_files")).toBe(1);
  expect(await lastArgs(app, "clean_files")).toEqual({
    paths: [`${videos}\\holiday.mkv`],
    trashPaths: [`${videos}\\holiday.mkv`],
    ignoreSystemWriteFailures: true,
    keepPaths: [`${videos}\\Raw`],
  });
  expect((await app.calls()).some((c) => c.cmd === "check_running_apps")).toBe(false);
  await app.answer("clean_files", {
    success: true,
    reclaimedBytes: 0,
    trashedBytes: 3 * GB,
    untouchedPaths: [],
    errors: [],
  });
  await expect.poll(() => page.locator(".success-title").textContent()).toBe("moved to the Recycle Bin on your PC");
  const history = await page.evaluate(() => JSON.parse(localStorage.getItem("kelpaCleanHistory")!));
  expect(history[0].items).toEqual([{ path: `${videos}\\holiday.mkv`, mode: "trash" }]);

  // The folder on screen is listed again and its picks dropped: what went cannot be cleaned twice.
  await expect.poll(() => app!.pendingCount("explore_path")).toBe(1);
  expect(await lastArgs(app, "explore_path")).toEqual({ path: videos });
  await app.answer("explore_path", listing(videos, []));
  await page.getByRole("button", { name: "Explore Disk" }).click();
  await page.locator(".explorer-empty").waitFor();
  expect(await page.getByRole("checkbox", { name: "holiday.mkv" }).count()).toBe(0);
  expect(await page.locator(".explorer-footer").count()).toBe(0);
});

test("a folder that cannot be listed: the error in place, the rest still usable", async () => {
  app = await openApp(server.url, hostScript({ explorer_roots: [home, "D:\\"] }));
  const { page } = app;
  await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
  await expect.poll(() => app!.pendingCount("explore_path")).toBe(1);
  await app.answer("explore_path", homeListing());
  await page.locator(".explorer-list").waitFor();

  await page.getByRole("button", { name: "D:\\", exact: true }).click();
  await app.fail("explore_path", "Not a folder: D:\\");
  await expect.poll(() => page.locator(".explorer-error").textContent()).toBe("Not a folder: D:\\");
  expect(await page.locator(".explorer-row").count()).toBe(0);
  expect(await page.locator(".explorer-empty").count()).toBe(0);
  expect(await page.locator(".explorer-crumb").allTextContents()).toEqual(["C:", "Users", "ana"]);
  await page.mouse.move(0, 0);
  await screenshotBothThemes(page, "explorer-error");

  // Leaving and coming back shows the same state without asking again; a crumb still works.
  await page.getByRole("navigation").getByRole("button", { name: "Dashboard" }).click();
  await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
  expect(await page.locator(".explorer-error").textContent()).toBe("Not a folder: D:\\");
  expect((await app.calls()).filter((c) => c.cmd === "explore_path")).toHaveLength(2);
  // A crumb above the roots is plain text: it would only lead to a folder Kelpa may not manage.
  expect(await page.locator(".explorer-crumbs").getByRole("button").allTextContents()).toEqual(["ana"]);
  expect(await page.locator(".explorer-crumb.outside").allTextContents()).toEqual(["C:", "Users"]);
  await page.getByRole("button", { name: home, exact: true }).click();
  await app.answer("explore_path", homeListing());
  // The error goes as soon as the crumb is clicked; the rows come with the answer.
  await expect.poll(() => page.locator(".explorer-row").count()).toBe(4);
  expect(await page.locator(".explorer-error").count()).toBe(0);
});

test("Done after a clean from the explorer returns to its folder, listed again", async () => {
  app = await openApp(
    server.url,
    hostScript({
      explorer_roots: [home, "D:\\"],
      check_running_apps: [],
      get_monitor_config: monitorConfig(),
    }),
  );
  const { page } = app;
  await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
  await answerWhenAsked(app, "explore_path", homeListing());
  await page.getByRole("button", { name: "Videos", exact: true }).click();
  await answerWhenAsked(app, "explore_path", listing(videos, [["holiday.mkv", 3 * GB, "file"]]));
  expect(await page.locator(".explorer-crumbs").getByRole("button").allTextContents()).toEqual(["ana", "Videos"]);
  await page.getByRole("checkbox", { name: "holiday.mkv" }).check();
  await page.getByRole("button", { name: "Clean Selected" }).click();
  await page.getByRole("dialog").getByRole("button", { name: "Clean 3 GB" }).click();
  await answerWhenAsked(app, "clean_files", {
    success: true,
    reclaimedBytes: 0,
    trashedBytes: 3 * GB,
    untouchedPaths: [],
    errors: [],
  });
  await answerWhenAsked(app, "explore_path", listing(videos, [["trailer.mp4", GB, "file"]]));
  await page.getByRole("button", { name: "Done" }).click();
  await expect.poll(() => page.locator(".explorer-label").allTextContents()).toEqual(["trailer.mp4"]);
  expect(await page.locator(".panel-title h1").textContent()).toBe("Explore Disk");
});

test("after a clean of the results, Explore Disk lists its folder again", async () => {
  app = await openWalkablePage(server.url, windowSize);
  const { page } = app;
  const listings = async () => (await app!.calls()).filter((c) => c.cmd === "explore_path").length;
  await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
  await page.locator(".explorer-list").waitFor();
  expect(await listings()).toBe(1);
  await page
    .getByRole("navigation")
    .getByRole("button", { name: /^Free up space now/ })
    .click();
  await page.locator(".results-footer .btn-clean").click();
  await page.getByRole("dialog").locator(".btn-clean").click();
  await answerWhenAsked(app, "clean_files", {
    success: true,
    reclaimedBytes: GB,
    trashedBytes: 0,
    untouchedPaths: [],
    errors: [],
  });
  await page.getByRole("button", { name: "Done" }).click();
  expect(await page.locator(".panel-title h1").textContent()).toBe("Dashboard");
  await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
  await expect.poll(listings).toBe(2);
  expect(await lastArgs(app, "explore_path")).toEqual({ path: home });
  await page.locator(".explorer-list").waitFor();
});

test("a file kept in Explore Disk shows kept in its goal at once, and its chip counts it as kept", async () => {
  const downloads = `${home}\\Downloads`;
  const iso = `${downloads}\\ubuntu-24.04-desktop-amd64.iso`;
  const results = scanResults({ largeFiles: [file(iso, 110 * MB)] });
  app = await openResultsPage(
    server.url,
    hostScript({ explorer_roots: [home], get_monitor_config: monitorConfig() }),
    results,
    [iso],
    "largeFiles",
  );
  const { page } = app;
  const hogging = page.getByRole("navigation").getByRole("button", { name: /^Find what is hogging/ });
  expect(await hogging.textContent()).toBe("Find what is hogging110 MB");
  await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
  await answerWhenAsked(
    app,
    "explore_path",
    listing(downloads, [["ubuntu-24.04-desktop-amd64.iso", 110 * MB, "file"]]),
  );
  await page.locator(".explorer-row").getByRole("button", { name: "Keep" }).click();
  await expect.poll(() => hogging.textContent()).toBe("Find what is hogging");

  await hogging.click();
  const box = page.getByRole("checkbox", { name: "ubuntu-24.04-desktop-amd64.iso" });
  expect([await box.isChecked(), await box.isDisabled()]).toEqual([false, true]);
  const row = page.locator(".list-item-card", { has: box });
  expect(await row.locator(".kept-tag").textContent()).toBe("Kept");
  expect(await page.locator(".results-chip-label").allTextContents()).toEqual(["Large & Old Files · 1 kept"]);
  expect(await page.locator(".selected-size-value").textContent()).toBe("0 B");
  await page.mouse.move(0, 0);
  expect(await page.evaluate(layoutFaults)).toEqual([]);
  await screenshotBothThemes(page, "results-file-kept");
  await page.emulateMedia({ forcedColors: "active" });
  await page.screenshot({ path: join(artifacts, "forced-results-file-kept.png"), animations: "disabled" });
  await page.emulateMedia({ forcedColors: "none" });
});

test("a duplicate copy kept in Explore Disk: the set shows one figure everywhere, and its row counts the copies that can go", async () => {
  const [desktop, documents, downloads] = ["Desktop", "Documents", "Downloads"].map(
    (folder) => `${home}\\${folder}\\holiday (1).mov`,
  );
  const results = scanResults({
    items: {
      duplicates: [
        duplicateSet("holiday (1).mov — 3 copies", desktop, [
          sub(desktop, 14 * MB, "Desktop"),
          sub(documents, 14 * MB, "Documents"),
          sub(downloads, 14 * MB, "Downloads"),
        ]),
      ],
    },
  });
  app = await openResultsPage(
    server.url,
    hostScript({ explorer_roots: [home], get_monitor_config: monitorConfig() }),
    results,
    [documents, downloads],
    "duplicates",
  );
  const { page } = app;
  const hogging = page.getByRole("navigation").getByRole("button", { name: /^Find what is hogging/ });
  await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
  await answerWhenAsked(app, "explore_path", listing(`${home}\\Desktop`, [["holiday (1).mov", 14 * MB, "file"]]));
  await page.locator(".explorer-row").getByRole("button", { name: "Keep" }).click();
  await expect.poll(() => hogging.textContent()).toBe("Find what is hogging28 MB");

  await hogging.click();
  const row = page.locator(".list-item-group", { hasText: "holiday (1).mov" });
  expect(await row.locator(".list-item-title").textContent()).toBe("holiday (1).mov — 2 copies can go");
  expect(await row.locator(".list-item-size").textContent()).toBe("28 MB");
  expect(await page.locator(".results-chip-label").allTextContents()).toEqual(["Duplicate Files · 28 MB"]);
  expect(await page.locator(".selected-size-value").textContent()).toBe("28 MB");
  await page.mouse.move(0, 0);
  expect(await page.evaluate(layoutFaults)).toEqual([]);
  await screenshotBothThemes(page, "results-duplicate-copy-kept");

  await page.getByRole("button", { name: "Clean 28 MB" }).click();
  const confirm = page.getByRole("dialog", { name: "Review what will be removed" });
  expect(await confirm.locator(".clean-confirm-row").allTextContents()).toEqual(["Duplicate Files28 MB", "Total28 MB"]);
  await confirm.getByRole("button", { name: "Clean 28 MB" }).click();
  await expect.poll(() => app!.pendingCount("clean_files")).toBe(1);
  expect((await lastArgs(app, "clean_files"))?.paths).toEqual([documents, downloads]);
  await app.answer("clean_files", {
    success: true,
    reclaimedBytes: 0,
    trashedBytes: 28 * MB,
    untouchedPaths: [],
    errors: [],
  });
  await page.locator(".success-layout").waitFor();
  expect(await page.locator(".success-size").textContent()).toBe("28 MB");
});
