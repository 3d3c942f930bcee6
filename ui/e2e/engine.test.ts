// The page driving the real scan engine through kelpa-invoke: the step texts, the events and the
// answer's JSON are the engine's own, not a script's; so is a clean's progress through a large folder.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import { existsSync } from "node:fs";
import { mkdir, mkdtemp, readdir, rm, utimes, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launchPage, type LaunchedPage } from "./support/browser";
import { connectEngine, Engine } from "./support/engine";
import { servePage, type PageServer } from "./support/server";
import { artifacts, screenshotBothThemes } from "./support/pageKit";

const binary = process.env.KELPA_INVOKE ?? resolve(process.cwd(), "..", "build", "kelpa-invoke");

/** C: is `drive`; the home, its settings and its Recycle Bin lie under `home`, whatever this shell has set. */
function homeEnv(drive: string, home: string): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = { ...process.env, KELPA_DRIVES: `C=${drive}`, HOME: home };
  delete env.USERPROFILE;
  delete env.XDG_DATA_HOME;
  return env;
}

let server: PageServer;
let drive: string;
let launched: LaunchedPage | undefined;
let engine: Engine | undefined;

beforeAll(async () => {
  server = await servePage(resolve(process.cwd(), "dist"));
  await mkdir(artifacts, { recursive: true });
  drive = await mkdtemp(join(tmpdir(), "kelpa-ui-drive-"));
  const home = join(drive, "Users", "tester");
  await mkdir(join(home, "Downloads"), { recursive: true });
  await writeFile(join(home, "Downloads", "notes.txt"), "kept\n");
});
afterAll(async () => {
  await server.close();
  await rm(drive, { recursive: true, force: true });
});
afterEach(async () => {
  await launched?.close();
  expect(await engine?.close()).toBe(0);
  launched = engine = undefined;
});

/** The page over a fresh engine on the fixture drive, once a scan has landed on the dashboard. */
async function scannedPage(timeout: number) {
  const running = new Engine(binary, homeEnv(drive, join(drive, "Users", "tester")));
  engine = running;
  launched = await launchPage(server.url, (context) => connectEngine(context, () => launched!.page, running));
  const { page } = launched;
  await page.getByRole("button", { name: "Start Scan" }).click();
  await expect.poll(() => page.locator(".scan-hero-title").textContent(), { timeout }).toMatch(/ safe to clean$/);
  return page;
}

describe.skipIf(!existsSync(binary))("the page over the real engine", () => {
  test("a scan of a fixture home runs every step and lands on the dashboard", async () => {
    const env = homeEnv(drive, join(drive, "Users", "tester"));
    const running = new Engine(binary, env);
    engine = running;
    const steps: string[] = [];
    running.onEvent((event, payload) => event === "scan-status" && steps.push(payload as string));
    launched = await launchPage(server.url, (context) => connectEngine(context, () => launched!.page, running));
    const { page } = launched;

    await page.getByRole("button", { name: "Start Scan" }).click();
    await expect
      .poll(() => page.locator(".scan-hero-title").textContent(), { timeout: 60000 })
      .toMatch(/ safe to clean$/);
    expect(steps).toHaveLength(23);
    expect(steps[0]).toBe("Scanning System Junk...");
    expect(steps[22]).toBe("Checking repositories for dead git refs...");
    expect(await page.locator(".app-notice").count()).toBe(0);
    const stored = await page.evaluate(() => JSON.parse(sessionStorage.getItem("scanResults") ?? "null"));
    // Every category, and when the scan began, which the clean is handed back.
    expect(Object.keys(stored)).toHaveLength(26);
    expect(typeof stored.scanStartedAt).toBe("number");
    expect(stored.snapshots).toEqual({ size: 0, items: [], supported: false, requiresAdmin: false });
  });

  test("sub-items show Windows separators: a browser's cache folder and a copy in a sub-folder", async () => {
    const home = join(drive, "Users", "tester");
    const cache = join(home, "AppData", "Local", "Google", "Chrome", "User Data", "Default", "Cache");
    const videos = join(home, "Documents", "Videos");
    await mkdir(cache, { recursive: true });
    await writeFile(join(cache, "data_1"), "c".repeat(4096));
    await mkdir(join(home, "Desktop"), { recursive: true });
    await mkdir(videos, { recursive: true });
    const clip = Buffer.alloc(10 * 1024 * 1024, "v");
    await writeFile(join(home, "Desktop", "team-intro.mov"), clip);
    await writeFile(join(videos, "team-intro.mov"), clip);
    const page = await scannedPage(60000);
    const nav = (goal: RegExp) => page.getByRole("navigation").getByRole("button", { name: goal }).click();
    await nav(/^Free up space now/);
    expect(await page.locator(".sub-item-name").allTextContents()).toContain("Default\\Cache");
    await nav(/^Find what is hogging/);
    expect(await page.locator(".sub-item-name").allTextContents()).toEqual(
      expect.arrayContaining(["team-intro.mov", "Videos\\team-intro.mov"]),
    );
    for (const made of [join(home, "AppData", "Local", "Google"), join(home, "Desktop"), join(home, "Documents")]) {
      await rm(made, { recursive: true, force: true });
    }
  });

  test(
    "cleaning a folder of 40,000 temporary files shows its bytes and paths moving",
    { timeout: 240000 },
    async () => {
      const big = join(drive, "Users", "tester", "AppData", "Local", "Temp", "big");
      const content = "k".repeat(100);
      // Dated a month back: Kelpa leaves out of Temp what was written in the last day.
      const monthAgo = new Date(Date.now() - 30 * 86_400_000);
      for (let d = 0; d < 80; d++) {
        const folder = join(big, String(d));
        await mkdir(folder, { recursive: true });
        await Promise.all(
          Array.from({ length: 500 }, async (_, f) => {
            await writeFile(join(folder, `${f}.tmp`), content);
            await utimes(join(folder, `${f}.tmp`), monthAgo, monthAgo);
          }),
        );
        await utimes(folder, monthAgo, monthAgo);
      }
      await utimes(big, monthAgo, monthAgo);
      const page = await scannedPage(120000);
      await page.getByRole("button", { name: /^Free up space now/ }).click();
      await page.locator(".results-layout").waitFor();
      // Every text the cleaning view shows, as it changes, with the status above it.
      await page.evaluate(() => {
        const seen: string[] = [];
        (window as unknown as { cleaningTexts: string[] }).cleaningTexts = seen;
        new MutationObserver(() => {
          const sub = document.querySelector(".cleaning-sub")?.textContent ?? "";
          const meta = document.querySelector(".cleaning-layout .scan-progress-meta")?.textContent ?? "";
          const path = document.querySelector(".cleaning-layout .scanning-path")?.textContent ?? "";
          const text = `${sub}|${meta}|${path}`;
          if (meta && seen[seen.length - 1] !== text) seen.push(text);
        }).observe(document.body, { subtree: true, childList: true, characterData: true });
      });
      await page.locator(".results-footer .btn-clean").click();
      await page
        .getByRole("dialog", { name: "Review what will be removed" })
        .getByRole("button", { name: /^Clean / })
        .click();
      await page.locator(".success-layout").waitFor({ timeout: 120000 });

      const texts = await page.evaluate(() => (window as unknown as { cleaningTexts: string[] }).cleaningTexts);
      const removing = texts.filter((t) => t.startsWith("Removing selected files...|"));
      const bytes = new Set(removing.map((t) => /· (.+) cleaned\|/.exec(t)?.[1]).filter((b) => b && b !== "0 B"));
      const paths = new Set(removing.map((t) => t.split("|")[2]).filter((p) => p.includes("\\big\\")));
      expect(bytes.size, texts.join("\n")).toBeGreaterThanOrEqual(2);
      expect(paths.size, texts.join("\n")).toBeGreaterThanOrEqual(2);
      expect(existsSync(big)).toBe(false);
    },
  );

  test("Empty Recycle Bin now asks first, and only yes empties the bin, what was there before included", async () => {
    const root = await mkdtemp(join(tmpdir(), "kelpa-ui-bin-"));
    const home = join(root, "Users", "tester");
    const trash = join(home, ".local", "share", "Trash");
    await mkdir(join(home, "Downloads"), { recursive: true });
    await mkdir(join(trash, "files"), { recursive: true });
    await mkdir(join(trash, "info"), { recursive: true });
    // Put in the bin by the user days ago: emptying takes it too, so the question must say so.
    await writeFile(join(trash, "files", "letter.odt"), "x".repeat(8192));
    await writeFile(
      join(trash, "info", "letter.odt.trashinfo"),
      `[Trash Info]\nPath=${join(home, "Documents", "letter.odt")}\nDeletionDate=2026-12-10T09:00:00\n`,
    );
    const download = join(home, "Downloads", "old-invoice.pdf");
    await writeFile(download, "x".repeat(8192));
    const longAgo = new Date(Date.now() - 400 * 24 * 3600 * 1000);
    await utimes(download, longAgo, longAgo);
    const env = homeEnv(root, home);
    const running = new Engine(binary, env);
    engine = running;
    launched = await launchPage(server.url, (context) => connectEngine(context, () => launched!.page, running));
    const { page } = launched;
    const inBin = () => readdir(join(trash, "files"));

    try {
      await page.getByRole("button", { name: "Start Scan" }).click();
      await page.locator(".scan-hero-title", { hasText: "safe to clean" }).waitFor({ timeout: 60000 });
      await page.getByRole("button", { name: /^Find what is hogging/ }).click();
      await page
        .getByRole("checkbox", { name: /^Downloads not touched/ })
        .first()
        .check();
      await page.locator(".results-footer .btn-clean").click();
      await page
        .getByRole("dialog", { name: "Review what will be removed" })
        .getByRole("button", { name: /^Clean / })
        .click();
      await page.locator(".success-trash-box").waitFor({ timeout: 60000 });
      expect((await inBin()).sort()).toEqual(["letter.odt", "old-invoice.pdf"]);

      const emptyNow = page.getByRole("button", { name: "Empty Recycle Bin now" });
      await emptyNow.click();
      const ask = page.getByRole("dialog", { name: "Empty the Recycle Bin?" });
      expect(await ask.locator(".clean-confirm-row-label").allTextContents()).toEqual([
        "Moved there by this clean",
        "Found there by the last scan",
      ]);
      expect(await ask.locator(".clean-confirm-row-size").allTextContents()).toEqual([
        expect.stringMatching(/^1 item, [\d.]+ KB$/),
        expect.stringMatching(/^1 item, [\d.]+ KB$/),
      ]);
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Cancel");
      await page.mouse.move(0, 0);
      await screenshotBothThemes(page, "engine-empty-bin-confirm");
      // Enter on the focused Cancel: the bin keeps both.
      await page.keyboard.press("Enter");
      await expect.poll(() => ask.count()).toBe(0);
      expect((await inBin()).sort()).toEqual(["letter.odt", "old-invoice.pdf"]);

      await emptyNow.click();
      await ask.getByRole("button", { name: "Empty Recycle Bin" }).click();
      await expect.poll(() => page.locator(".success-trash-box").count()).toBe(0);
      expect(await inBin()).toEqual([]);
      expect(await page.locator(".success-title").textContent()).toBe("freed on your PC");
    } finally {
      await rm(root, { recursive: true, force: true });
    }
  });

  test("a setting that cannot be saved shows as the program holds it, and says it lasts until Kelpa quits", async () => {
    const root = await mkdtemp(join(tmpdir(), "kelpa-ui-unsaved-"));
    const home = join(root, "Users", "tester");
    await mkdir(home, { recursive: true });
    const env = homeEnv(root, home);
    // No file may grow past 0 bytes: every settings save fails as on a full disk, while the program
    // runs on (the signal a too-large write raises is ignored, so the write fails with an error).
    const running = new Engine("/bin/sh", env, ["-c", 'trap "" XFSZ; ulimit -f 0; exec "$0"', binary]);
    engine = running;
    launched = await launchPage(server.url, (context) => connectEngine(context, () => launched!.page, running));
    const { page } = launched;

    try {
      await page.getByRole("navigation").getByRole("button", { name: "Settings" }).click();
      const autoClean = page.getByRole("switch", { name: "Clean up automatically" });
      // The Keep List goes to the program once the settings are known; its save fails too.
      await page.locator(".app-notice").waitFor();
      await page.locator(".app-notice").click();
      expect(await autoClean.isChecked()).toBe(false);

      await autoClean.click();
      // The switch promises launch at login; kelpa-invoke has no login entry to write, so the
      // notice says it stayed off.
      await expect
        .poll(() => page.locator(".app-notice").textContent())
        .toBe(
          "Couldn't save automatic cleanup: File too large. The change is in force until Kelpa quits, but launch at login is still off: Command shell_autostart_enable not found. Check Startup apps in Windows Settings.",
        );
      expect(await autoClean.isChecked()).toBe(true);
      const held = await running.invoke("get_monitor_config", {});
      expect(held.ok && (held.value as { autoCleanEnabled: boolean }).autoCleanEnabled).toBe(true);
      const line = page.getByText(/^Your latest settings could not be saved/);
      expect(await line.textContent()).toBe(
        "Your latest settings could not be saved (File too large). Kelpa uses them as shown here until it quits.",
      );
      expect(existsSync(join(home, ".local", "share", "com.kelpa.app", "monitor_config.json"))).toBe(false);
      await page.mouse.move(0, 0);
      await line.scrollIntoViewIfNeeded();
      await screenshotBothThemes(page, "engine-settings-unsaved");
    } finally {
      await rm(root, { recursive: true, force: true });
    }
  });
});
