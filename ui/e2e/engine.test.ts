// The page driving the real scan engine through kelpa-invoke: the step texts, the events and the
// answer's JSON are the engine's own, not a script's; so is a clean's progress through a large folder.
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";
import { existsSync } from "node:fs";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { launchPage, type LaunchedPage } from "./support/browser";
import { connectEngine, Engine } from "./support/engine";
import { servePage, type PageServer } from "./support/server";

const binary = process.env.KELPA_INVOKE ?? resolve(process.cwd(), "..", "build", "kelpa-invoke");

let server: PageServer;
let drive: string;
let launched: LaunchedPage | undefined;
let engine: Engine | undefined;

beforeAll(async () => {
  server = await servePage(resolve(process.cwd(), "dist"));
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
  const env: NodeJS.ProcessEnv = { ...process.env, KELPA_DRIVES: `C=${drive}`, HOME: join(drive, "Users", "tester") };
  delete env.USERPROFILE;
  const running = new Engine(binary, env);
  engine = running;
  launched = await launchPage(server.url, (context) => connectEngine(context, () => launched!.page, running));
  const { page } = launched;
  await page.getByRole("button", { name: "Start Scan" }).click();
  await expect.poll(() => page.locator(".scan-hero-title").textContent(), { timeout }).toMatch(/ safe to clean$/);
  return page;
}

describe.skipIf(!existsSync(binary))("the page over the real engine", () => {
  test("a scan of a fixture home runs every step and lands on the dashboard", async () => {
    const env: NodeJS.ProcessEnv = { ...process.env, KELPA_DRIVES: `C=${drive}`, HOME: join(drive, "Users", "tester") };
    delete env.USERPROFILE;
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
    expect(Object.keys(stored)).toHaveLength(25);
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
      for (let d = 0; d < 80; d++) {
        await mkdir(join(big, String(d)), { recursive: true });
        await Promise.all(Array.from({ length: 500 }, (_, f) => writeFile(join(big, String(d), `${f}.tmp`), content)));
      }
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
});
