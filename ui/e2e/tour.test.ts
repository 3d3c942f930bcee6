// The first-run tour in the window: it opens on the very first start, spotlights each part, moves
// with its buttons and keys, keeps the focus in its card, and is replayed from Settings.
import { describe, expect, test } from "vitest";
import { openApp, windowSize, type AppPage } from "./support/browser";
import { layoutFaults } from "./support/layoutFaults";
import { hostScript, screenshotBothThemes, servedPage } from "./support/pageKit";

const server = servedPage();
let app: AppPage | undefined;

const progress = (a: AppPage) => a.page.locator(".tour-progress").textContent();
const title = (a: AppPage) => a.page.locator(".tour-title").textContent();

describe("the tour", () => {
  test("opens on the first start, walks the window by keys and buttons, and stays closed after Escape", async () => {
    app = await openApp(server.url, hostScript(), windowSize, true);
    const { page } = app;
    await expect.poll(() => progress(app!)).toBe("1 of 9");
    expect(await title(app)).toBe("Welcome to Kelpa");
    expect(await page.locator(".tour-backdrop-dim").count()).toBe(1);
    expect(await page.locator(".tour-spotlight").count()).toBe(0);
    await expect.poll(() => page.locator(".tour-card").evaluate((el) => getComputedStyle(el).opacity)).toBe("1");
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await screenshotBothThemes(page, "tour-welcome");

    await page.getByRole("button", { name: "Show me around" }).click();
    await expect.poll(() => title(app!)).toBe("Start with a scan");
    await expect.poll(() => page.locator(".tour-spotlight").count()).toBe(1);
    // The spotlight rings the scan buttons with 6 pixels to spare.
    const scan = await page.locator('[data-tour="scan"]').boundingBox();
    await expect
      .poll(async () => {
        const ring = await page.locator(".tour-spotlight").boundingBox();
        return ring && scan ? Math.round(ring.x - scan.x) : null;
      })
      .toBe(-6);
    await screenshotBothThemes(page, "tour-scan");

    // Tab stays within the card and wraps; the primary button holds the focus at each step.
    const focused = () => page.evaluate(() => document.activeElement?.textContent);
    expect(await focused()).toBe("Next");
    await page.keyboard.press("Tab");
    expect(await focused()).toBe("Skip tour");
    await page.keyboard.press("Shift+Tab");
    expect(await focused()).toBe("Next");
    await page.keyboard.press("Shift+Tab");
    expect(await focused()).toBe("Back");

    await page.keyboard.press("ArrowLeft");
    expect(await progress(app)).toBe("1 of 9");
    await page.keyboard.press("ArrowLeft");
    expect(await progress(app)).toBe("1 of 9");
    for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowRight");
    // The hogging step says, group by group, what the review says: what goes to the Recycle Bin and
    // what is deleted for good, whole on a card inside the window.
    await expect.poll(() => title(app!)).toBe("Find what is hogging: big and forgotten files");
    const said = await page.locator(".tour-card").textContent();
    expect(said).toContain("To the Recycle Bin, where you can restore them: Large & Old Files, Duplicate Files,");
    expect(said).toContain("Deleted for good: Idle Projects, Build Output,");
    await expect.poll(() => page.locator(".tour-card").evaluate((el) => getComputedStyle(el).opacity)).toBe("1");
    const card = (await page.locator(".tour-card").boundingBox())!;
    expect(card.y + card.height).toBeLessThanOrEqual(windowSize.height);
    expect(await page.evaluate(layoutFaults)).toEqual([]);
    await screenshotBothThemes(page, "tour-hogging");
    for (let i = 0; i < 2; i++) await page.keyboard.press("ArrowRight");
    await expect.poll(() => title(app!)).toBe("How cleaning works");
    expect(await page.locator(".tour-list li").count()).toBe(4);
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => progress(app!)).toBe("9 of 9");
    expect(await page.locator(".tour-skip").textContent()).toBe("Close");
    expect(await page.locator("[data-primary]").textContent()).toBe("Start my first scan");
    await screenshotBothThemes(page, "tour-settings");

    await page.keyboard.press("Escape");
    expect(await page.locator(".tour-root").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("kelpaTourSeen"))).toBe("1");
    await page.reload();
    await expect.poll(() => page.locator(".scan-hero-title").count()).toBe(1);
    expect(await page.locator(".tour-root").count()).toBe(0);
  });

  test("is replayed from Settings; only the last step's button starts the first scan, never an arrow", async () => {
    app = await openApp(server.url, hostScript());
    const { page } = app;
    await page.locator(".nav-item", { hasText: "Settings" }).click();
    await page.getByRole("button", { name: "Start Tour" }).click();
    await expect.poll(() => progress(app!)).toBe("1 of 9");
    expect(await page.locator(".panel-title h1").textContent()).toBe("Dashboard");
    for (let i = 0; i < 10; i++) await page.keyboard.press("ArrowRight");
    await expect.poll(() => progress(app!)).toBe("9 of 9");
    const scans = async () => (await app!.calls()).filter((c) => c.cmd === "start_scan" || c.cmd === "list_volumes");
    expect(await scans()).toEqual([]);
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Start my first scan");
    await page.keyboard.press("Enter");
    await expect.poll(async () => (await app!.calls()).some((c) => c.cmd === "start_scan")).toBe(true);
    expect(await page.locator(".tour-root").count()).toBe(0);
  });
});
