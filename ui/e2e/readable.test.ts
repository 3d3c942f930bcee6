// What the window says and shows at its own size: long paths and names keep their ends, a clean's
// list names every path whole, texts count right, nothing of the user's own files comes ticked, a
// startup entry alone can be cleaned, and a Check copies a command that really measures the row.
import { describe, expect, test } from "vitest";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { openApp, type AppPage } from "./support/browser";
import { layoutFaults } from "./support/layoutFaults";
import {
  answerWhenAsked,
  artifacts,
  GB,
  hostScript,
  listing,
  monitorConfig,
  openResultsPage,
  screenshotBothThemes,
  servedPage,
} from "./support/pageKit";
import { file, duplicateSet, item, scanResults, sub } from "../src/test/scanFixture";

const server = servedPage();
let app: AppPage | undefined;

const MB = 1024 ** 2;
const local = "C:\\Users\\ana\\AppData\\Local";
const recording = "C:\\Users\\ana\\Videos\\Recordings\\screen-recording-2025-03-14-10-22-31.mkv";

/** Every AppData row starts alike: only their ends tell them apart. */
const appDataHome = () =>
  scanResults({
    items: {
      appJunk: [
        item("Chrome Cache", `${local}\\Google\\Chrome\\User Data\\Default\\Cache`, "free", [
          sub(`${local}\\Google\\Chrome\\User Data\\Default\\Cache\\Cache_Data`, 900 * MB),
        ]),
        item("Edge Cache", `${local}\\Microsoft\\Edge\\User Data\\Default\\Code Cache`, "free", [
          sub(`${local}\\Microsoft\\Edge\\User Data\\Default\\Code Cache\\js`, 300 * MB),
        ]),
      ],
      developerJunk: [
        {
          ...item("NuGet Packages", "C:\\Users\\ana\\.nuget\\packages", "costly", [
            sub("C:\\Users\\ana\\.nuget\\packages", 2 * GB),
          ]),
          explanation:
            "NuGet packages downloaded for your .NET projects. Safe to remove. `dotnet restore` re-downloads what it needs; your code is not touched.",
        },
      ],
    },
    largeFiles: [file(recording, 3 * GB)],
  });

/**
 * For each shortened line: its whole text, the text it draws (every space kept), whether a middle
 * gave way, and whether its drive and first folder and its end show whole.
 */
function shortenedLines(page: Page, selector: string) {
  return page.locator(selector).evaluateAll((lines) =>
    lines.map((line) => {
      const box = line.getBoundingClientRect();
      const part = (name: string) => line.querySelector(`.middle-ellipsis-${name}`) as HTMLElement | null;
      const cut = (el: HTMLElement | null) => !!el && el.scrollWidth > el.clientWidth;
      const whole = (el: HTMLElement | null) =>
        !el ||
        (!cut(el) && el.getBoundingClientRect().right <= box.right + 0.5 && el.getBoundingClientRect().width > 0);
      return {
        text: line.textContent,
        drawn: (line as HTMLElement).innerText.replace(/\n/g, ""),
        title: line.getAttribute("title"),
        middleCut: cut(part("middle")) || cut(part("name")),
        headWhole: whole(part("head")),
        endWhole: whole(part("end")),
      };
    }),
  );
}

describe("names at the window's size", () => {
  test("paths lose their middle, never their end, and read whole on hover and to a screen reader", async () => {
    app = await openResultsPage(server.url, hostScript(), appDataHome(), [], "apps");
    const { page } = app;
    await page.evaluate(() => document.fonts.ready);
    const lines = (await shortenedLines(page, ".list-item-card .list-item-path")).filter((l) =>
      l.text!.startsWith(local),
    );
    expect(lines.map((l) => l.text)).toEqual([
      `${local}\\Google\\Chrome\\User Data\\Default\\Cache`,
      `${local}\\Microsoft\\Edge\\User Data\\Default\\Code Cache`,
    ]);
    for (const line of lines) {
      expect(line, line.text!).toMatchObject({ title: line.text, middleCut: true, headWhole: true, endWhole: true });
    }
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await page.mouse.move(0, 0);
    await screenshotBothThemes(page, "names-appdata");

    await page
      .getByRole("navigation")
      .getByRole("button", { name: /^Find what is hogging/ })
      .click();
    // A file's name keeps one line and its end; the line under it is the folder it lies in.
    const [name] = await shortenedLines(page, ".list-item-card .list-item-title");
    expect(name).toMatchObject({ text: "screen-recording-2025-03-14-10-22-31.mkv", headWhole: true, endWhole: true });
    const [folder] = await shortenedLines(page, ".list-item-card .list-item-path");
    expect(folder).toMatchObject({ text: "C:\\Users\\ana\\Videos\\Recordings", title: recording, endWhole: true });
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await screenshotBothThemes(page, "names-recording");
  });

  test("a long path keeps its drive, first folder and name, a name its spaces, and a focused row shows it whole", async () => {
    const iso = "C:\\Users\\ana\\Downloads\\Ubuntu-22.04-desktop-amd64.iso";
    const report = "C:\\Users\\ana\\Documents\\Finance\\2024\\Quarterly Report 2024 (scanned copy).pdf";
    const copy = "C:\\Users\\ana\\Documents\\Videos\\team-intro - Copy.mov";
    const results = scanResults({
      items: {
        duplicates: [
          duplicateSet("team-intro - Copy.mov — 2 copies", "C:\\Users\\ana\\Desktop\\team-intro - Copy.mov", [
            sub("C:\\Users\\ana\\Desktop\\team-intro - Copy.mov", 1400 * MB, "Desktop"),
            { ...sub(copy, 1400 * MB, "Documents"), name: "Videos\\team-intro - Copy.mov" },
          ]),
        ],
      },
      // An age beside the size takes room from the row, as a file untouched for months has.
      largeFiles: [{ ...file(iso, 4.7 * GB), mtime: Date.now() / 1000 - 150 * 86400 }, file(report, 2 * GB)],
    });
    app = await openResultsPage(server.url, hostScript(), results, [], "largeFiles");
    const { page } = app;
    await page.evaluate(() => document.fonts.ready);
    await page.mouse.move(0, 0);
    await screenshotBothThemes(page, "names-long-paths");
    // A file's row keeps the drive, the first folder and the whole name: the name on its own line,
    // on one line, the folder under it.
    const titles = await shortenedLines(page, ".list-item-card .list-item-title");
    const folders = await shortenedLines(page, ".list-item-card .list-item-path");
    for (const path of [iso, report]) {
      const cut = path.lastIndexOf("\\");
      const name = titles.find((l) => l.text === path.slice(cut + 1))!;
      expect(name, path).toMatchObject({ drawn: path.slice(cut + 1), middleCut: false, endWhole: true });
      const folder = folders.find((l) => l.title === path)!;
      expect(folder, path).toMatchObject({ text: path.slice(0, cut), headWhole: true, endWhole: true });
    }
    const isoRow = page.locator(".list-item-card", { hasText: "Ubuntu-22.04-desktop-amd64.iso" });
    expect(await isoRow.locator(".list-item-title").evaluate((el) => el.getClientRects().length)).toBe(1);
    expect(await isoRow.locator(".list-item-title").evaluate((el) => el.getBoundingClientRect().height)).toBeLessThan(
      24,
    );
    const names = await shortenedLines(page, ".sub-item-name");
    expect(names.map((n) => n.drawn)).toEqual(["team-intro - Copy.mov", "Videos\\team-intro - Copy.mov"]);
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await page.emulateMedia({ forcedColors: "active" });
    await page.screenshot({ path: join(artifacts, "forced-names-long-paths.png"), animations: "disabled" });
    await page.emulateMedia({ forcedColors: "none" });

    // From the keyboard: the row's box is described by the whole path, and the row shows it whole.
    const box = page.getByRole("checkbox", { name: "Ubuntu-22.04-desktop-amd64.iso" });
    await page.getByRole("searchbox", { name: "Filter by name or path" }).focus();
    while (!(await box.evaluate((el) => el === document.activeElement))) await page.keyboard.press("Tab");
    expect(await box.evaluate((el) => document.getElementById(el.getAttribute("aria-describedby")!)?.textContent)).toBe(
      iso,
    );
    const shown = page.locator(".list-item-card", { has: box }).locator(".list-item-title, .list-item-path");
    for (const line of await shown.all()) {
      expect(await line.evaluate((el) => el.scrollWidth <= el.clientWidth && el.getClientRects().length > 0)).toBe(
        true,
      );
    }
    expect(await shown.evaluateAll((els) => els.map((el) => (el as HTMLElement).innerText))).toEqual([
      "Ubuntu-22.04-desktop-amd64.iso",
      "C:\\Users\\ana\\Downloads",
    ]);
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await screenshotBothThemes(page, "names-long-path-focused");
  });

  test("the explorer's confirmation lists each path in full, wrapped, its size on one line", async () => {
    const deep = "C:\\Users\\ana\\Videos\\Recordings\\2025\\March\\Unedited";
    app = await openApp(
      server.url,
      hostScript({ explorer_roots: ["C:\\Users\\ana"], get_monitor_config: monitorConfig() }),
    );
    const { page } = app;
    await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
    await answerWhenAsked(
      app,
      "explore_path",
      listing(deep, [
        ["screen-recording-2025-03-14-10-22-31.mkv", 2.9 * MB, "file"],
        ["screen-recording-2025-03-15-08-01-12.mkv", 1.2 * MB, "file"],
      ]),
    );
    for (const box of await page.getByRole("checkbox").all()) await box.check();
    await page.getByRole("button", { name: "Clean Selected" }).click();
    const dialog = page.getByRole("dialog", { name: "Review what will be removed" });
    await dialog.waitFor();
    const rows = await dialog.locator(".clean-confirm-row:not(.total)").evaluateAll((found) =>
      found.map((row) => {
        const path = row.querySelector(".explorer-confirm-path") as HTMLElement;
        const size = row.querySelector(".clean-confirm-row-size") as HTMLElement;
        return {
          path: path.textContent,
          cut: path.scrollWidth > path.clientWidth,
          sizeLines: new Set([...size.getClientRects()].map((r) => Math.round(r.top))).size,
          sizeHeight: size.getBoundingClientRect().height,
        };
      }),
    );
    expect(rows.map((r) => r.path)).toEqual([
      `${deep}\\screen-recording-2025-03-14-10-22-31.mkv`,
      `${deep}\\screen-recording-2025-03-15-08-01-12.mkv`,
    ]);
    for (const row of rows) {
      expect(row.cut).toBe(false);
      expect(row.sizeHeight).toBeLessThan(24);
    }
    await screenshotBothThemes(page, "names-explorer-confirm");
  });
});

describe("texts", () => {
  test("the review says group by group what is deleted for good and what goes to the Recycle Bin", async () => {
    const modules = "C:\\Users\\ana\\Projects\\shop\\node_modules";
    const disk = "C:\\Users\\ana\\VirtualBox VMs\\ubuntu.vdi";
    const iso = "C:\\Users\\ana\\Downloads\\Ubuntu-22.04-desktop-amd64.iso";
    const results = scanResults({
      items: {
        projectDeps: [
          item("shop — idle 3 months", "C:\\Users\\ana\\Projects\\shop", "costly", [sub(modules, 400 * MB)]),
        ],
        vmImages: [item("VirtualBox VMs", "C:\\Users\\ana\\VirtualBox VMs", "judgment", [sub(disk, 8 * GB)])],
        dockerData: [item("Docker Build Cache", "docker://builder", "free", [sub("docker://builder", 900 * MB)])],
      },
      largeFiles: [file(iso, 4.7 * GB)],
    });
    app = await openResultsPage(
      server.url,
      hostScript({ check_running_apps: [] }),
      results,
      [modules, disk, "docker://builder", iso],
      "projects",
    );
    const { page } = app;
    await page.locator(".results-footer .btn-clean").click();
    const dialog = page.getByRole("dialog", { name: "Review what will be removed" });
    expect(await dialog.locator(".clean-confirm-modes li").allTextContents()).toEqual([
      "Deleted for good: Idle Projects, VM & Sandbox Images (some items). These do not go to the Recycle Bin.",
      "To the Recycle Bin: VM & Sandbox Images (some items), Large & Old Files. You can still restore these from there.",
    ]);
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await screenshotBothThemes(page, "review-modes");
    await dialog.getByRole("button", { name: /^Clean / }).click();
    await expect.poll(() => app!.pendingCount("clean_files")).toBe(1);
    expect((await app.calls()).find((c) => c.cmd === "clean_files")?.args).toMatchObject({
      trashPaths: [iso, disk],
    });
  });

  test("a catalogue text shows its command as code, not between backticks", async () => {
    app = await openResultsPage(server.url, hostScript(), appDataHome(), [], "developer");
    const { page } = app;
    const explanation = page
      .locator(".list-item-card", { hasText: "NuGet Packages" })
      .locator(".list-item-explanation");
    expect(await explanation.textContent()).toBe(
      "NuGet packages downloaded for your .NET projects. Safe to remove. dotnet restore re-downloads what it needs; your code is not touched.",
    );
    expect(await explanation.locator("code").allTextContents()).toEqual(["dotnet restore"]);
    await screenshotBothThemes(page, "texts-code");
  });

  test("Check copies a command that measures what the row measured, Docker's own for Docker, none for the bin", async () => {
    const results = scanResults({
      items: {
        dockerData: [
          item("Unused Docker Images", "docker://dangling-images", "free", [sub("docker://dangling-images", 774 * MB)]),
        ],
        appJunk: [item("Slack Cache", `${local}\\slack\\Cache`, "free", [sub(`${local}\\slack\\Cache\\x`, MB)])],
      },
    });
    app = await openResultsPage(server.url, hostScript(), results, [], "vmImages");
    const { page } = app;
    const check = (name: string) => page.getByRole("button", { name: `Copy command to check the size of ${name}` });
    expect(await check("Unused Docker Images").getAttribute("title")).toBe("docker images --filter dangling=true");
    await page
      .getByRole("navigation")
      .getByRole("button", { name: /^Free up space now/ })
      .click();
    const slack = await check("Slack Cache").getAttribute("title");
    expect(slack).toContain(`$p = '${local}\\slack\\Cache';`);
    expect(slack).toContain("GetCompressedFileSizeW");
    expect(slack).not.toContain("{0:N1} GB");
  });
});

describe("what comes ticked, and what can be cleaned", () => {
  test("after a scan nothing in Find what is hogging is ticked, though Docker's unused images are free to remove", async () => {
    const found = scanResults({
      items: {
        dockerData: [
          item("Unused Docker Images", "docker://dangling-images", "free", [sub("docker://dangling-images", 774 * MB)]),
        ],
        systemJunk: [item("User Temp", `${local}\\Temp`, "free", [sub(`${local}\\Temp\\a`, 10 * MB)])],
      },
    });
    app = await openApp(server.url, hostScript());
    const { page } = app;
    await page.getByRole("button", { name: "Start Scan" }).first().click();
    await answerWhenAsked(app, "start_scan", found);
    await page
      .getByRole("navigation")
      .getByRole("button", { name: /^Find what is hogging/ })
      .click();
    expect(await page.getByRole("checkbox", { name: "Unused Docker Images", exact: true }).isChecked()).toBe(false);
    expect(await page.locator(".selected-size-value").textContent()).toBe("0 B");
    expect(await page.locator(".results-footer .btn-clean").isDisabled()).toBe(true);
    await page
      .getByRole("navigation")
      .getByRole("button", { name: /^Free up space now/ })
      .click();
    expect(await page.getByRole("checkbox", { name: "User Temp", exact: true }).isChecked()).toBe(true);
  });

  test("a dead startup entry alone: Clean is offered, confirmed and sent", async () => {
    const entry = "startup-reg://HKCU/Run/OldUpdater";
    const results = scanResults({
      items: { startupItems: [item("OldUpdater", entry, "judgment", [sub(entry, 0)])] },
    });
    app = await openResultsPage(server.url, hostScript(), results, [entry], "startupItems");
    const { page } = app;
    expect(await page.locator(".selected-size-value").textContent()).toBe("0 B");
    expect(await page.locator(".selected-scope-note").textContent()).toBe("across 1 category");
    const clean = page.locator(".results-footer .btn-clean");
    expect(await clean.textContent()).toBe("Clean Selected");
    await clean.click();
    const dialog = page.getByRole("dialog", { name: "Review what will be removed" });
    expect(await dialog.locator(".clean-confirm-row").allTextContents()).toEqual(["Startup Items1 item", "Total0 B"]);
    await screenshotBothThemes(page, "startup-alone-confirm");
    await dialog.getByRole("button", { name: "Clean Selected" }).click();
    await expect.poll(() => app!.pendingCount("clean_files")).toBe(1);
    expect((await app.calls()).find((c) => c.cmd === "clean_files")?.args).toMatchObject({ paths: [entry] });
    expect(await page.locator(".scan-progress-meta").textContent()).toBe("Removing 0 of 1 item · 0 B cleaned");
  });
});
