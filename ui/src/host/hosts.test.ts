import { describe, expect, test, vi } from "vitest";
import { installFakeHost } from "../../e2e/support/fakeHost";
import { appHost } from "./appHost";
import { inAppHost } from "./bridge";
import { browserHost } from "./browserHost";
import { chooseHost } from "./HostContext";

describe("the shell's services", () => {
  test("the host is the window's once the shell has marked the page, else the browser's", () => {
    expect(inAppHost()).toBe(false);
    expect(chooseHost()).toBe(browserHost);
    window.__KELPA_IN_APP__ = true;
    expect(inAppHost()).toBe(true);
    expect(chooseHost()).toBe(appHost);
  });

  test("a link inside the app goes to the shell's opener", async () => {
    installFakeHost({ answers: { shell_open_url: null } });
    await appHost.openExternalUrl("mailto:help@example.com");
    expect(window.__fakeHost.calls).toEqual([{ cmd: "shell_open_url", args: { url: "mailto:help@example.com" } }]);
  });

  test("the opener's refusal reaches the caller", async () => {
    installFakeHost({ answers: {}, failures: { shell_open_url: "Not allowed to open url file:///etc" } });
    await expect(appHost.openExternalUrl("file:///etc")).rejects.toBe("Not allowed to open url file:///etc");
  });

  test("outside the app a link opens a tab that cannot reach back", async () => {
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await browserHost.openExternalUrl("https://example.com/");
    expect(open).toHaveBeenCalledWith("https://example.com/", "_blank", "noopener,noreferrer");
  });

  test("outside the app nothing reads a disk or removes a file, and each refusal says why", async () => {
    const events = { onStatus: () => {}, onProgress: () => {} };
    const scanArgs = { skipNodeModules: true, scanSnapshots: false, keepPaths: [] };
    const request = { paths: ["C:\\a"], trashPaths: [], ignoreSystemWriteFailures: true, keepPaths: [] };
    const fetch = vi.spyOn(window, "fetch");
    await expect(browserHost.diskStatus()).rejects.toThrow("The disk status can be read only in the app");
    await expect(browserHost.scan(scanArgs, events)).rejects.toThrow("A scan can be run only in the app");
    await expect(browserHost.clean(request, () => {})).rejects.toThrow("Files can be cleaned only in the app");
    await expect(browserHost.emptyTrash()).rejects.toThrow("The Recycle Bin can be emptied only in the app");
    expect(fetch).not.toHaveBeenCalled();
    expect([browserHost.background, browserHost.explorer, browserHost.updater, browserHost.deleteSnapshots]).toEqual([
      null,
      null,
      null,
      null,
    ]);
  });

  test.each([
    ["outside the app", null, "dev"],
    ["a version the shell gives", { answers: { shell_version: "0.9.15" } }, "0.9.15"],
    ["a version the shell cannot give", { answers: {}, failures: { shell_version: "no package info" } }, "dev"],
  ])("the version: %s", async (_, script, version) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    if (script) installFakeHost(script);
    expect(await (script ? appHost : browserHost).appVersion()).toBe(version);
    if (version === "dev" && script) expect(log).toHaveBeenCalledWith("Could not read app version:", "no package info");
  });
});
