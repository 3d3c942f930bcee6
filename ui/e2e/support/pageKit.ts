// What the browser flows share: the usual host answers and screenshots in both themes.
import { mkdir } from "node:fs/promises";
import { join, resolve } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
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

export function hostScript(overrides: Partial<FakeHostScript["answers"]> = {}): FakeHostScript {
  return {
    answers: {
      get_disk_status: { total: 512 * GB, free: 120 * GB, used: 392 * GB, percentageUsed: 76.5625, purgeable: 0 },
      get_monitor_config: { monitorEnabled: false },
      get_prescan_status: { enabled: true, active: false, indexedDirs: 0, currentPath: "" },
      list_volumes: [volumeC],
      set_selected_volumes: null,
      cancel_scan: null,
      ...overrides,
    },
  };
}

/**
 * The built page served for one test file, and the page each test opens (`opened`), closed after
 * the test.
 */
export function servedPage() {
  let server: PageServer;
  const session = {
    url: () => server.url,
    opened: undefined as AppPage | undefined,
  };
  beforeAll(async () => {
    await mkdir(artifacts, { recursive: true });
    server = await servePage(resolve(process.cwd(), "dist"));
  });
  afterAll(() => server.close());
  afterEach(async () => {
    await session.opened?.close();
    session.opened = undefined;
  });
  return session;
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
