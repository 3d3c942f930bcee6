// What the window says and shows at its own size: long paths and names keep their ends, a clean's
// list names every path whole, texts count right, nothing of the user's own files comes ticked, a
// startup entry alone can be cleaned, and a Check copies a command that really measures the row.
import { describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { openApp, type AppPage } from "./support/browser";
import { layoutFaults } from "./support/layoutFaults";
import {
  answerWhenAsked,
  GB,
  hostScript,
  listing,
  monitorConfig,
  openResultsPage,
  screenshotBothThemes,
  servedPage,
} from "./support/pageKit";
import { file, item, scanResults, sub } from "../src/test/scanFixture";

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

/** For each shortened line: its whole text, whether its middle gave way, and whether its end shows whole. */
function shortenedLines(page: Page, selector: string) {
  return page.locator(selector).evaluateAll((lines) =>
    lines.map((line) => {
      const head = line.querySelector(".middle-ellipsis-head") as HTMLElement;
      const tail = line.querySelector(".middle-ellipsis-tail") as HTMLElement;
      const box = line.getBoundingClientRect();
      const end = tail.getBoundingClientRect();
      return {
        text: line.textContent,
        title: line.getAttribute("title"),
        middleCut: head.scrollWidth > head.clientWidth,
        endWhole: tail.scrollWidth <= tail.clientWidth && end.right <= box.right + 0.5 && end.width > 0,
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
      expect(line, line.text!).toMatchObject({ title: line.text, middleCut: true, endWhole: true });
    }
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await page.mouse.move(0, 0);
    await screenshotBothThemes(page, "names-appdata");

    // A file's whole name stays readable at the end of its path.
    await page
      .getByRole("navigation")
      .getByRole("button", { name: /^Find what is hogging/ })
      .click();
    // A file's name, longer than the row is wide, is shown whole above its shortened path.
    const [file] = await shortenedLines(page, ".list-item-card .list-item-path");
    expect(file).toMatchObject({ text: recording, title: recording, middleCut: true });
    const title = page.locator(".list-item-card .list-item-title");
    expect(await title.textContent()).toBe("screen-recording-2025-03-14-10-22-31.mkv");
    expect(await title.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await screenshotBothThemes(page, "names-recording");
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
