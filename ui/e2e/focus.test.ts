// Where the keyboard lands and what a screen reader hears: when a view replaces the control that
// had the focus, the focus goes to the new view's heading or first control; a scan's steps, its
// result and a clean's are said politely, once each; the explorer's progress at most every few
// seconds; and controls that repeat a word are named by where they act.
import { expect, test } from "vitest";
import { openApp, type AppPage } from "./support/browser";
import {
  answerWhenAsked,
  GB,
  homeListing,
  hostScript,
  listing,
  monitorConfig,
  screenshotBothThemes,
  servedPage,
} from "./support/pageKit";
import { busyHome } from "../src/test/scanFixture";

const server = servedPage();
let app: AppPage | undefined;

const home = "C:\\Users\\ana";
const videos = `${home}\\Videos`;

/** The focused element: a heading by its text, a control by its label, else its tooltip, else its text. */
const focus = (a: AppPage) =>
  a.page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return "body";
    if (el.tagName === "H1") return `heading ${el.textContent}`;
    const name = el.getAttribute("aria-label") ?? el.getAttribute("title") ?? el.textContent?.trim();
    return `${el.tagName.toLowerCase()} ${name}`;
  });
const spoken = (a: AppPage) => a.page.getByTestId("announcer").textContent();

test("the tour, a scan and a clean each hand the focus on and say what happened", async () => {
  app = await openApp(server.url, hostScript({ check_running_apps: [] }), undefined, true);
  const { page } = app;
  await page.locator(".tour-card").waitFor();
  await page.keyboard.press("ArrowRight");
  for (let i = 0; i < 6; i++) await page.keyboard.press("ArrowRight");
  expect(await page.locator(".tour-list").textContent()).toContain(
    "A review screen first lists what you ticked, group by group,",
  );
  await page.keyboard.press("Escape");
  await expect.poll(() => focus(app!)).toBe("heading Dashboard");

  await page.getByRole("button", { name: "Start Scan" }).first().focus();
  await page.keyboard.press("Enter");
  await expect.poll(() => focus(app!)).toBe("heading Scanning");
  expect(await spoken(app)).toBe("Initializing scanner... Step 1 of 23.");
  await app.emit("scan-status", "Scanning Developer Junk...");
  await expect.poll(() => spoken(app!)).toBe("Scanning Developer Junk... Step 3 of 23.");
  // Each file the scan looks at changes the path line, not what is said.
  await app.emit("scan-progress", { path: `${home}\\AppData\\Local\\npm-cache\\x`, bytesScanned: 5 * GB });
  await expect.poll(() => page.locator(".scanning-path").textContent()).toBe(`${home}\\AppData\\Local\\npm-cache\\x`);
  expect(await spoken(app)).toBe("Scanning Developer Junk... Step 3 of 23.");
  await screenshotBothThemes(page, "focus-scanning");

  await app.answer("start_scan", busyHome());
  await expect.poll(() => focus(app!)).toBe("heading Dashboard");
  expect(await spoken(app)).toMatch(/^Scan complete\. [\d.]+ GB safe to clean\.$/);

  await page.getByRole("button", { name: "Review & Clean" }).click();
  await page.locator(".results-footer .btn-clean").click();
  await page.getByRole("dialog").locator(".btn-clean").focus();
  await page.keyboard.press("Enter");
  await page.locator(".cleaning-layout").waitFor();
  await answerWhenAsked(app, "clean_files", {
    success: true,
    reclaimedBytes: 5 * GB,
    trashedBytes: 0,
    untouchedPaths: [],
    errors: [{ path: `${home}\\AppData\\Local\\Temp\\setup.log`, error: "In use by another app." }],
  });
  await page.locator(".success-layout").waitFor();
  await expect.poll(() => focus(app!)).toBe("heading Cleanup Completed");
  expect(await spoken(app)).toBe("Cleanup completed. 5 GB freed. 1 item was left in place.");
  await screenshotBothThemes(page, "focus-success");
});

test("Explore Disk: Enter on a folder lands on the new listing; progress is said at most every five seconds", async () => {
  app = await openApp(server.url, hostScript({ explorer_roots: [home], get_monitor_config: monitorConfig() }));
  const { page } = app;
  // The elapsed time is the page's own clock, moved by hand here.
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 60_000);
  await page.getByRole("navigation").getByRole("button", { name: "Explore Disk" }).click();
  await expect.poll(() => app!.pendingCount("explore_path")).toBe(1);
  const measuring = page.getByTestId("explorer-spoken");
  expect(await measuring.textContent()).toBe("Measuring folder sizes…");
  await app.emit("explore-progress", { path: `${videos}\\holiday.mkv`, bytesScanned: 5 * GB });
  await page.clock.runFor(4000);
  await app.emit("explore-progress", { path: `${videos}\\trailer.mp4`, bytesScanned: 6 * GB });
  await expect.poll(() => page.locator(".explorer-working-count").textContent()).toBe("6 GB measured so far");
  expect(await measuring.textContent()).toBe("Measuring folder sizes…");
  await page.clock.runFor(1000);
  await expect.poll(() => measuring.textContent()).toBe("Measuring folder sizes… 6 GB measured so far.");
  await app.answer("explore_path", homeListing());

  // Each row's Keep names the path it would keep; boxes are named by the row's own name.
  expect(
    await page.locator(".explorer-row .keep-path-btn").evaluateAll((b) => b.map((x) => x.getAttribute("aria-label"))),
  ).toEqual([
    `Always keep ${home}\\Videos`,
    `Always keep ${home}\\Downloads`,
    `Always keep ${home}\\Documents`,
    `Always keep ${home}\\notes.txt`,
  ]);

  await page.getByRole("button", { name: "Videos", exact: true }).focus();
  await page.keyboard.press("Enter");
  await answerWhenAsked(
    app,
    "explore_path",
    listing(videos, [
      ["Raw", 2 * GB, "directory"],
      ["holiday.mkv", GB, "file"],
    ]),
  );
  await expect.poll(() => focus(app!)).toBe("button Open Raw");
  await screenshotBothThemes(page, "focus-explorer");

  // Enter on Keep: the focus stays on the row, on the Kept tag that took the button's place, outlined.
  await page.getByRole("button", { name: `Always keep ${videos}\\Raw` }).focus();
  await page.keyboard.press("Enter");
  await expect.poll(() => focus(app!)).toBe("span On your keep list");
  expect(await page.evaluate(() => document.activeElement!.matches(":focus-visible"))).toBe(true);
  expect(await page.evaluate(() => getComputedStyle(document.activeElement!).outlineStyle)).not.toBe("none");
  await screenshotBothThemes(page, "focus-explorer-kept");
});
