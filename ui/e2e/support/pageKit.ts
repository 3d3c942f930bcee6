// What the browser flows share: the usual host answers and screenshots in both themes.
import { mkdir } from "node:fs/promises";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect } from "vitest";
import { openApp, windowSize, type AppPage } from "./browser";
import { servePage, type PageServer } from "./server";
import type { FakeHostScript } from "./fakeHost";
import type { ScanResults } from "../../src/model/records";

export const artifacts = resolve(process.cwd(), "..", "test-artifacts");
export const GB = 1024 ** 3;

export const volumeC = {
  path: "C:\\",
  name: "Local Disk (C:)",
  isStartup: true,
  isExternal: false,
  total: 512 * GB,
  free: 120 * GB,
  selected: true,
};
export const volumeD = {
  path: "D:\\",
  name: "Data (D:)",
  isStartup: false,
  isExternal: true,
  total: 1024 * GB,
  free: 700 * GB,
  selected: false,
};

/** The built page, served on the loopback address for one file's tests. */
export function servedPage(): { readonly url: string } {
  let server: PageServer | undefined;
  beforeAll(async () => {
    await mkdir(artifacts, { recursive: true });
    server = await servePage(resolve(process.cwd(), "dist"));
  });
  afterAll(() => server?.close());
  return {
    get url() {
      return server!.url;
    },
  };
}

export function hostScript(overrides: Partial<FakeHostScript["answers"]> = {}): FakeHostScript {
  return {
    answers: {
      get_disk_status: { total: 512 * GB, free: 120 * GB, used: 392 * GB, percentageUsed: 76.5625, purgeable: 0 },
      get_monitor_config: { monitorEnabled: false },
      get_prescan_status: { enabled: true, active: false, indexedDirs: 0, currentPath: "" },
      list_volumes: [volumeC],
      set_selected_volumes: null,
      cancel_scan: null,
      take_auto_clean_runs: [],
      ...overrides,
    },
  };
}

export async function screenshotBothThemes(page: Page, name: string) {
  for (const theme of ["dark", "light"]) {
    await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
    await page.screenshot({ path: join(artifacts, `${name}-${theme}.png`), animations: "disabled" });
  }
  await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
}

/** The page as a reload finds it after a scan: on the results of the group's goal with this selection. */
export async function openResultsPage(
  url: string,
  script: FakeHostScript,
  results: ScanResults,
  selected: string[],
  group: string,
  viewport = windowSize,
): Promise<AppPage> {
  const opened = await openApp(url, script, viewport);
  // Once started, the page stores its own view and drops results it does not hold: what is written
  // before that, on a machine slow enough, would be overwritten before the reload reads it.
  await opened.page.waitForFunction(() => sessionStorage.getItem("activeTab") !== null);
  await opened.page.evaluate(
    ([r, s, g]) => {
      sessionStorage.setItem("scanResults", r);
      sessionStorage.setItem("selectedPaths", s);
      sessionStorage.setItem("activeTab", "results");
      sessionStorage.setItem("resultsTab", g);
    },
    [JSON.stringify(results), JSON.stringify(selected), group],
  );
  await opened.page.reload();
  await opened.page.locator(".results-layout").waitFor();
  return opened;
}

/** Answers a command once the page has asked for it, never before. */
export async function answerWhenAsked(a: AppPage, cmd: string, value: unknown) {
  await expect.poll(() => a.pendingCount(cmd)).toBe(1);
  await a.answer(cmd, value);
}

/** What has the focus: its text or label, and whether it lies inside a dialog. */
export const focused = (a: AppPage) =>
  a.page.evaluate(() => {
    const el = document.activeElement;
    return {
      text: el?.textContent?.trim() || el?.getAttribute("aria-label") || "",
      inDialog: !!el?.closest("[role=dialog]"),
    };
  });

/** The focused element's text and the ring drawn around it, as "style width" ("none 0px" for none). */
export const focusRing = (page: Page) =>
  page.evaluate(() => {
    const el = document.activeElement!;
    const style = getComputedStyle(el);
    return { text: el.textContent, ring: `${style.outlineStyle} ${style.outlineWidth}` };
  });

/** Tab and Shift+Tab, each a few times round, never leave the dialog. */
export async function expectTabStaysInside(a: AppPage) {
  for (const key of ["Tab", "Shift+Tab"]) {
    for (let i = 0; i < 7; i++) {
      await a.page.keyboard.press(key);
      expect((await focused(a)).inDialog, `${key} ${i + 1}`).toBe(true);
    }
  }
}

/** The host's monitor and auto-clean settings as a fresh settings file gives them. */
export function monitorConfig(overrides: Record<string, unknown> = {}) {
  return {
    monitorEnabled: false,
    thresholdBytes: 1073741824,
    rearmBytes: 1610612736,
    renotifyHours: 6,
    lastNotifiedAt: 0,
    autoCleanEnabled: false,
    autoCleanIntervalDays: 7,
    autoCleanOnLowDisk: true,
    autoCleanBelowBytes: 10000000000,
    lastAutoCleanAt: 0,
    lastAutoCleanBytes: 0,
    lastAutoCleanTrigger: "",
    lastAutoCleanPaths: [],
    keepPaths: [],
    ...overrides,
  };
}

const home = "C:\\Users\\ana";

/** A listing as explore_path answers it, entries largest first. */
export function listing(path: string, entries: [string, number, "directory" | "file"][], extra = {}) {
  return {
    path,
    entries: entries.map(([name, size, type]) => ({ name, path: `${path}\\${name}`, size, type })),
    isRoot: path === home,
    fromCache: false,
    ...extra,
  };
}

export const homeListing = () =>
  listing(home, [
    ["Videos", 40 * GB, "directory"],
    ["Downloads", 12 * GB, "directory"],
    ["Documents", 4 * GB, "directory"],
    ["notes.txt", 0, "file"],
  ]);
