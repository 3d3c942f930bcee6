// Debian's chromium, driven through playwright-core with a fresh profile for every page.
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { installFakeHost, type FakeCall, type FakeHostScript } from "./fakeHost";

const chromiumArgs = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

// The window's web view names Windows, which picks the Windows side of every platform switch.
const windowsUserAgent =
  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Safari/537.36";

const openPages = new Set<LaunchedPage>();

/** Closes every page a test left open; setup.ts runs it after each test. */
export async function closeOpenPages(): Promise<void> {
  await Promise.all([...openPages].map((launched) => launched.close()));
}

/** The program's own window: every view must work at this size and up. */
export const windowSize = { width: 800, height: 600 };

export interface AppPage {
  page: Page;
  calls(): Promise<FakeCall[]>;
  emit(event: string, payload: unknown): Promise<void>;
  answer(cmd: string, value: unknown): Promise<void>;
  fail(cmd: string, text: string): Promise<void>;
  pendingCount(cmd: string): Promise<number>;
  setAnswer(cmd: string, value: unknown): Promise<void>;
  setFailure(cmd: string, text: string): Promise<void>;
  close(): Promise<void>;
}

export interface LaunchedPage {
  context: BrowserContext;
  page: Page;
  close(): Promise<void>;
}

/**
 * A fresh profile; `prepare` installs the host's bridge before the page loads. Unless it is to be a
 * first start, the tour counts as seen, so it does not cover the views under test.
 */
export async function launchPage(
  url: string,
  prepare: (context: BrowserContext) => Promise<void>,
  viewport = windowSize,
  firstStart = false,
): Promise<LaunchedPage> {
  const profile = await mkdtemp(join(tmpdir(), "kelpa-ui-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: chromiumArgs,
    userAgent: windowsUserAgent,
    viewport,
  });
  await prepare(context);
  if (!firstStart) await context.addInitScript(() => localStorage.setItem("kelpaTourSeen", "1"));
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(url);
  const launched: LaunchedPage = {
    context,
    page,
    async close() {
      if (!openPages.delete(launched)) return;
      await context.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
  openPages.add(launched);
  return launched;
}

export async function openApp(
  url: string,
  script: FakeHostScript,
  viewport = windowSize,
  firstStart = false,
): Promise<AppPage> {
  const { page, close } = await launchPage(
    url,
    async (context) => {
      await context.addInitScript(installFakeHost, script);
    },
    viewport,
    firstStart,
  );
  return {
    page,
    calls: () => page.evaluate(() => window.__fakeHost.calls),
    emit: (event, payload) =>
      page.evaluate(([e, p]) => window.__fakeHost.emit(e as string, p), [event, payload] as const),
    answer: (cmd, value) => page.evaluate(([c, v]) => window.__fakeHost.answer(c as string, v), [cmd, value] as const),
    fail: (cmd, text) => page.evaluate(([c, t]) => window.__fakeHost.fail(c, t), [cmd, text] as const),
    pendingCount: (cmd) => page.evaluate((c) => window.__fakeHost.pendingCount(c), cmd),
    setAnswer: (cmd, value) =>
      page.evaluate(([c, v]) => window.__fakeHost.setAnswer(c as string, v), [cmd, value] as const),
    setFailure: (cmd, text) => page.evaluate(([c, t]) => window.__fakeHost.setFailure(c, t), [cmd, text] as const),
    close,
  };
}
