import { describe, expect, test } from "vitest";
import { openApp, type AppPage } from "./support/browser";
import { hostScript, screenshotBothThemes, volumeC, volumeD, servedPage } from "./support/pageKit";
import { busyHome } from "../src/test/scanFixture";

const server = servedPage();
let app: AppPage | undefined;

async function startScanFromDashboard(a: AppPage) {
  await a.page.getByRole("button", { name: "Start Scan" }).click();
}

describe("the page in the window", () => {
  test("first start shows the dashboard with the disk, the offer to monitor and ready cards", async () => {
    app = await openApp(server.url, hostScript());
    const { page } = app;
    await expect.poll(() => page.locator(".panel-title h1").textContent()).toBe("Dashboard");
    await expect.poll(() => page.locator(".header-storage-free").textContent()).toBe("120 GB free");
    expect(await page.locator(".header-storage-total").textContent()).toBe("77% of 512 GB");
    expect(await page.locator(".scan-hero-title").textContent()).toBe("Reclaim your disk space");
    const cards = page.locator(".card-widget");
    expect(await cards.count()).toBe(16);
    expect(await page.locator(".card-widget .widget-size").allTextContents()).toEqual(Array(16).fill("Ready"));
    expect(await page.locator(".card-widget .widget-title").allTextContents()).not.toContain("Trash");
    const settings = await page.evaluate(() => JSON.parse(localStorage.getItem("kelpaSettings") ?? "null"));
    expect(settings).toEqual({
      skipNodeModules: true,
      ignoreSystemWriteFailures: true,
      scanSnapshots: false,
      keepPaths: [],
    });

    const look = () =>
      page.evaluate(() => {
        const style = getComputedStyle(document.documentElement);
        return [style.getPropertyValue("--bg-primary"), style.getPropertyValue("--color-cyan")].map((v) => v.trim());
      });
    await page.evaluate(() => document.documentElement.removeAttribute("data-theme"));
    expect(await look()).toEqual(["#0a0a0c", "#06b6d4"]);
    await page.evaluate(() => document.documentElement.setAttribute("data-theme", "light"));
    expect(await look()).toEqual(["#fbfbfd", "#007aff"]);
    // Only the content area scrolls, never the page.
    expect(await page.evaluate(() => document.scrollingElement!.scrollHeight <= window.innerHeight)).toBe(true);
    expect(await page.locator(".panel-content").evaluate((el) => el.scrollHeight > el.clientHeight)).toBe(true);

    await expect.poll(() => page.locator(".monitor-intro").count()).toBe(1);
    await screenshotBothThemes(page, "dashboard-first-start");
    await page.getByRole("button", { name: "Not now" }).click();
    expect(await page.locator(".monitor-intro").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("kelpaMonitorIntroSeen"))).toBe("1");
  });

  test("a scan over two volumes shows live steps and progress and lands in the results", async () => {
    app = await openApp(server.url, hostScript({ list_volumes: [volumeC, volumeD] }));
    const { page } = app;
    await startScanFromDashboard(app);

    const picker = page.getByRole("dialog", { name: "Which disks should Kelpa scan?" });
    await picker.waitFor();
    const boxes = picker.getByRole("checkbox");
    expect(await boxes.nth(0).isChecked()).toBe(true);
    expect(await boxes.nth(0).isDisabled()).toBe(true);
    expect(await boxes.nth(1).isChecked()).toBe(false);
    expect(await picker.locator(".volume-row-meta").allTextContents()).toEqual([
      "Startup disk — always scanned — C:\\",
      "External — D:\\",
    ]);
    await picker.locator(".volume-row").nth(1).click();
    await picker.getByRole("button", { name: "Start Scan" }).click();

    await page.locator(".scanning-layout").waitFor();
    await expect.poll(() => app!.pendingCount("start_scan")).toBe(1);
    const calls = await app.calls();
    expect(calls.find((c) => c.cmd === "set_selected_volumes")?.args).toEqual({ paths: ["D:\\"] });
    expect(calls.find((c) => c.cmd === "start_scan")?.args).toEqual({
      skipNodeModules: true,
      scanSnapshots: false,
      keepPaths: [],
    });
    expect(await page.locator(".scanning-path").textContent()).toBe("Ready to scan files...");

    await app.emit("scan-status", "Scanning System Junk...");
    await app.emit("scan-status", "Scanning the Recycle Bin...");
    await app.emit("scan-status", "Scanning Developer Junk...");
    await app.emit("scan-progress", {
      path: "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache\\index-v5",
      bytesScanned: 1536 * 1024,
    });
    await expect.poll(() => page.locator(".scanning-headline").textContent()).toBe("Scanning Developer Junk...");
    expect(await page.locator(".scanning-path").textContent()).toBe(
      "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache\\index-v5",
    );
    expect(await page.locator(".scan-progress-meta").textContent()).toBe("Step 3 of 23 · 1.5 MB checked");
    expect(await page.getByRole("progressbar", { name: "Scan progress" }).getAttribute("aria-valuenow")).toBe("9");
    await screenshotBothThemes(page, "scanning");

    // The scan was refused some folder and left out names it cannot spell: the dashboard says why
    // its figures fall short.
    await app.answer("start_scan", { ...busyHome(), unreadableFolders: true, unshownNames: true });
    await expect.poll(() => page.locator(".scan-hero-title").textContent()).toBe("7.3 GB safe to clean");
    expect(await page.locator(".panel-title h1").textContent()).toBe("Dashboard");
    expect(await page.locator(".scan-unreadable").textContent()).toBe(
      "Some folders could not be read, so what they hold is not counted here.",
    );
    expect(await page.locator(".scan-unshown").textContent()).toBe(
      "Some names cannot be shown exactly, so those files are not listed on their own; their bytes count in the folder that holds them.",
    );
    await page.locator(".scan-unshown").scrollIntoViewIfNeeded();
    await screenshotBothThemes(page, "dashboard-unreadable-folders");
    await page.locator(".scan-hero").scrollIntoViewIfNeeded();
    const titles = await page.locator(".card-widget .widget-title").allTextContents();
    expect(titles).toContain("Developer & IDEs");
    expect(titles).not.toContain("Trash");
    expect(await page.locator(".header-storage-free").textContent()).toBe("7.3 GB safe to clean");
    const selected = await page.evaluate(() => JSON.parse(sessionStorage.getItem("selectedPaths") ?? "[]"));
    expect(selected).toContain("C:\\Users\\ana\\AppData\\Roaming\\OldEditor");
    expect(selected).not.toContain("recyclebin://all");
    await screenshotBothThemes(page, "dashboard-after-scan");

    await page.getByRole("button", { name: "Review & Clean" }).click();
    await expect.poll(() => page.locator(".panel-title h1").textContent()).toBe("Free up space now");
    const rows = await page.locator(".list-item-card .list-item-name > span:first-child").allTextContents();
    expect(rows).toEqual(["Gradle Caches", "npm Cache", "User Temp", "Chrome Cache", "Pip Cache", "Crash Dumps"]);
    expect(await page.locator(".selected-size-value").textContent()).toBe("7.3 GB");
    await screenshotBothThemes(page, "results");

    expect(await app.calls().then((c) => c.filter((x) => x.cmd === "start_scan").length)).toBe(1);
  });

  test("cancel returns to the dashboard and the next scan waits for the cancelled one", async () => {
    app = await openApp(server.url, hostScript());
    const { page } = app;
    await startScanFromDashboard(app);
    await expect.poll(() => app!.pendingCount("start_scan")).toBe(1);
    await page.getByRole("button", { name: "Cancel" }).click();
    expect(await page.locator(".panel-title h1").textContent()).toBe("Dashboard");
    expect((await app.calls()).some((c) => c.cmd === "cancel_scan")).toBe(true);

    await startScanFromDashboard(app);
    await page.locator(".scanning-layout").waitFor();
    // The cancelled scan has not answered: a second start_scan would clear the host's cancel flag.
    expect(await app.pendingCount("start_scan")).toBe(1);
    await app.emit("scan-status", "Checking Docker...");
    expect(await page.locator(".scanning-headline").textContent()).toBe("Initializing scanner...");

    await app.fail("start_scan", "cancelled");
    await expect.poll(() => app!.pendingCount("start_scan")).toBe(1);
    expect(await page.locator(".app-notice").count()).toBe(0);
    await app.emit("scan-status", "Scanning the Recycle Bin...");
    await expect.poll(() => page.locator(".scan-progress-meta").textContent()).toBe("Step 2 of 23 · 0 B checked");

    await app.answer("start_scan", busyHome());
    await expect.poll(() => page.locator(".scan-hero-title").textContent()).toBe("7.3 GB safe to clean");
  });

  test("a failed scan returns to the dashboard with its notice", async () => {
    app = await openApp(server.url, hostScript());
    const { page } = app;
    await startScanFromDashboard(app);
    await expect.poll(() => app!.pendingCount("start_scan")).toBe(1);
    await app.fail("start_scan", "Could not find USERPROFILE directory");
    const notice = page.getByRole("status");
    await expect.poll(() => notice.textContent()).toBe("Scan failed: Could not find USERPROFILE directory");
    expect(await notice.getAttribute("class")).toBe("app-notice error");
    expect(await page.locator(".panel-title h1").textContent()).toBe("Dashboard");
    expect(await page.locator(".scan-hero-title").textContent()).toBe("Reclaim your disk space");
    await screenshotBothThemes(page, "scan-failed-notice");
  });
});
