// Dialogs hold the focus: each takes it when it opens, Tab and Shift+Tab stay among its own
// controls, and closing gives it back to what had it. A goal chosen while the clean is being
// prepared changes what is shown, never what the confirmed clean removes.
import { describe, expect, test } from "vitest";
import { openApp, type AppPage } from "./support/browser";
import {
  expectTabStaysInside,
  focused,
  hostScript,
  openResultsPage,
  volumeC,
  volumeD,
  servedPage,
} from "./support/pageKit";
import { busyHome } from "../src/test/scanFixture";

const server = servedPage();
let app: AppPage | undefined;

const npmCache = "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache";
const chromeCache = "C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Cache";
const holiday = "C:\\Users\\ana\\Videos\\holiday.mkv";

describe("dialogs hold the focus", () => {
  test("the clean confirmation and the running-apps warning", async () => {
    app = await openResultsPage(server.url, hostScript(), busyHome(), [npmCache, chromeCache], "system");
    const { page } = app;
    const clean = page.locator(".results-footer .btn-clean");
    await clean.focus();
    await page.keyboard.press("Enter");
    const confirm = page.getByRole("dialog", { name: "Review what will be removed" });
    await confirm.waitFor();
    expect(await focused(app)).toEqual({ text: "Cancel", inDialog: true });
    await expectTabStaysInside(app);
    expect(await page.locator(".sidebar").getAttribute("inert")).not.toBeNull();
    await page.keyboard.press("Escape");
    expect(await confirm.count()).toBe(0);
    expect(await focused(app)).toEqual({ text: "Clean 4.5 GB", inDialog: false });
    expect(await page.locator(".sidebar").getAttribute("inert")).toBeNull();

    await page.keyboard.press("Enter");
    await confirm.getByRole("button", { name: "Clean 4.5 GB" }).click();
    await expect.poll(() => app!.pendingCount("check_running_apps")).toBe(1);
    await app.answer("check_running_apps", ["Chrome Cache"]);
    const warning = page.getByRole("dialog", { name: "Close these apps first" });
    await warning.waitFor();
    expect(await focused(app)).toEqual({ text: "Cancel", inDialog: true });
    await expectTabStaysInside(app);
    await page.keyboard.press("Escape");
    expect(await warning.count()).toBe(0);
    expect(await focused(app)).toEqual({ text: "Clean 4.5 GB", inDialog: false });
    expect((await app.calls()).some((c) => c.cmd === "clean_files")).toBe(false);
  });

  test("the disk picker", async () => {
    app = await openApp(server.url, hostScript({ list_volumes: [volumeC, volumeD] }));
    const { page } = app;
    const start = page.getByRole("button", { name: "Start Scan" });
    await start.focus();
    await page.keyboard.press("Enter");
    const picker = page.getByRole("dialog", { name: "Which disks should Kelpa scan?" });
    await picker.waitFor();
    // The startup disk's box is disabled: the first choice to make is the other disk.
    expect(
      await page.evaluate(() => (document.activeElement as HTMLInputElement).closest(".volume-row")?.textContent),
    ).toContain("Data (D:)");
    await expectTabStaysInside(app);
    await page.keyboard.press("Escape");
    expect(await picker.count()).toBe(0);
    expect(await focused(app)).toEqual({ text: "Start Scan", inDialog: false });
  });
});

test("a goal chosen while the clean is prepared does not change what it removes", async () => {
  app = await openResultsPage(server.url, hostScript(), busyHome(), [npmCache, chromeCache, holiday], "system");
  const { page } = app;
  await page.locator(".results-footer .btn-clean").click();
  await page.getByRole("dialog").getByRole("button", { name: "Clean 4.5 GB" }).click();
  await expect.poll(() => app!.pendingCount("check_running_apps")).toBe(1);
  await page
    .getByRole("navigation")
    .getByRole("button", { name: /^Find what is hogging/ })
    .click();
  await app.answer("check_running_apps", []);
  await expect.poll(() => app!.pendingCount("clean_files")).toBe(1);
  const sent = (await app.calls()).find((c) => c.cmd === "clean_files")!.args;
  expect(sent).toMatchObject({ paths: [npmCache, chromeCache], trashPaths: [] });
});
