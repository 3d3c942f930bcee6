// Software updates in the window with the fake shell: the manual check with its status texts and
// percentage, its failures, and the automatic check on its schedule with the notice it leaves.
import { describe, expect, test } from "vitest";
import { openApp, type AppPage } from "./support/browser";
import { layoutFaults } from "./support/layoutFaults";
import { hostScript, screenshotBothThemes, servedPage } from "./support/pageKit";

const server = servedPage();
let app: AppPage | undefined;

const offer = { version: "0.9.16", notes: "Faster scans", date: "2026-12-01T10:00:00Z" };
const hour = 3_600_000;

async function openSettings(a: AppPage) {
  await a.page.locator(".nav-item", { hasText: "Settings" }).click();
  await expect
    .poll(() => a.page.locator(".settings-row-desc", { hasText: "currently running" }).textContent())
    .toBe("You are currently running version v0.9.15.");
}

const card = (a: AppPage) => a.page.getByRole("region", { name: "Software Updates" });

describe("software updates", () => {
  test("a manual check downloads with its percentage, then offers the restart", async () => {
    app = await openApp(server.url, hostScript({ shell_version: "0.9.15" }));
    const { page } = app;
    await openSettings(app);
    await card(app).getByRole("button", { name: "Check for Updates" }).click();
    const checking = card(app).getByRole("button", { name: "Checking..." });
    await expect.poll(() => checking.isDisabled()).toBe(true);

    await app.answer("shell_update_check", offer);
    const status = card(app).locator(".update-status");
    await expect.poll(() => status.textContent()).toBe("Downloading update v0.9.16...");
    await expect.poll(() => app!.pendingCount("shell_update_install")).toBe(1);
    expect((await app.calls()).find((c) => c.cmd === "shell_update_install")?.args).toEqual({ version: "0.9.16" });
    await app.emit("update-progress", { event: "Started", data: { contentLength: 1000 } });
    await app.emit("update-progress", { event: "Progress", data: { chunkLength: 335 } });
    await expect.poll(() => status.textContent()).toBe("Downloading update v0.9.16... 34%");
    await card(app).scrollIntoViewIfNeeded();
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await screenshotBothThemes(page, "settings-update-downloading");
    await app.emit("update-progress", { event: "Progress", data: { chunkLength: 900 } });
    await expect.poll(() => status.textContent()).toBe("Downloading update v0.9.16... 100%");

    await app.answer("shell_update_install", null);
    await expect.poll(() => status.textContent()).toBe("Version v0.9.16 is ready — restart to finish updating.");
    await card(app).getByRole("button", { name: "Restart to Update" }).click();
    await expect.poll(async () => (await app!.calls()).some((c) => c.cmd === "shell_restart")).toBe(true);
    // The manual check keeps no record of its own.
    expect(await page.evaluate(() => localStorage.getItem("kelpaUpdateCheck"))).toBeNull();
  });

  test("a check says when nothing is newer and why one failed, and can be repeated at once", async () => {
    app = await openApp(server.url, hostScript({ shell_version: "0.9.15", shell_update_check: null }));
    await openSettings(app);
    const button = card(app).getByRole("button", { name: "Check for Updates" });
    const status = card(app).locator(".update-status");
    await button.click();
    await expect.poll(() => status.textContent()).toBe("You are running the latest version (v0.9.15).");

    await app.setAnswer("shell_update_check", offer);
    await app.setFailure(
      "shell_update_install",
      "the update was refused: its signature does not match. Nothing was installed.",
    );
    await button.click();
    await expect
      .poll(() => status.textContent())
      .toBe(
        "Could not check for updates: the update was refused: its signature does not match. Nothing was installed.",
      );
    expect(await button.isEnabled()).toBe(true);
    await screenshotBothThemes(app.page, "settings-update-refused");
  });

  test("the automatic check runs 10 s after start, then at most once a day, and its notice can be dismissed", async () => {
    app = await openApp(
      server.url,
      hostScript({ shell_version: "0.9.15", shell_update_check: offer, shell_update_install: null }),
    );
    const { page } = app;
    await page.clock.install();
    await page.reload();
    const checks = async () => (await app!.calls()).filter((c) => c.cmd === "shell_update_check").length;
    await page.clock.runFor(9_000);
    expect(await checks()).toBe(0);
    await page.clock.runFor(1_000);
    const notice = page.locator(".update-pill");
    await expect.poll(() => notice.textContent()).toContain("Kelpa v0.9.16 is ready to install");
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem("kelpaUpdateCheck")!).lastCheckedAt)).toBeTypeOf(
      "number",
    );
    await screenshotBothThemes(page, "update-notice");

    await notice.getByRole("button", { name: "Dismiss" }).click();
    expect(await notice.count()).toBe(0);
    expect(await page.evaluate(() => JSON.parse(localStorage.getItem("kelpaUpdateCheck")!).dismissedVersion)).toBe(
      "0.9.16",
    );
    await openSettings(app);
    expect(await card(app).getByRole("button", { name: "Restart to Update" }).count()).toBe(1);

    // The six-hourly ticks within 24 hours of the attempt do nothing; the 30-hour tick checks again,
    // and the dismissed version is not downloaded again.
    await page.clock.runFor(24 * hour);
    expect(await checks()).toBe(1);
    await page.clock.runFor(6 * hour);
    await expect.poll(checks).toBe(2);
    expect((await app.calls()).filter((c) => c.cmd === "shell_update_install")).toHaveLength(1);
  });
});
