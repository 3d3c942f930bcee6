import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { UpdaterHost } from "../host/host";
import type { DownloadEvent } from "../model/records";
import { useUpdates } from "./useUpdates";

// The shell's updater at the page's boundary: the test reports the download's events and ends it.
function scriptedUpdater() {
  const download: { emit: (event: DownloadEvent) => void; finish: () => void } = {
    emit: () => {},
    finish: () => {},
  };
  const updater: UpdaterHost = {
    check: async () => ({ version: "1.2.0", notes: "", date: "" }),
    downloadAndInstall(_version, onEvent) {
      download.emit = onEvent;
      return new Promise((resolve) => (download.finish = () => resolve()));
    },
    restart: async () => {},
  };
  return { updater, download };
}

describe("the manual update check", () => {
  it("shows no percentage while the total is unknown, and ends ready to restart", async () => {
    const { updater, download } = scriptedUpdater();
    const { result } = renderHook(() => useUpdates(updater, "1.1.0"));
    let checked: Promise<void> = Promise.resolve();
    await act(async () => {
      checked = result.current.checkForUpdates();
    });
    expect(result.current.status).toBe("Downloading update v1.2.0...");
    act(() => download.emit({ event: "Started", data: {} }));
    act(() => download.emit({ event: "Progress", data: { chunkLength: 500 } }));
    expect(result.current.status).toBe("Downloading update v1.2.0...");
    await act(async () => {
      download.finish();
      await checked;
    });
    expect(result.current.status).toBe("");
    expect(result.current.updateReady).toBe("1.2.0");
    expect(result.current.checking).toBe(false);
  });

  it("installs a release even when its notice was dismissed before", async () => {
    localStorage.setItem("kelpaUpdateCheck", JSON.stringify({ dismissedVersion: "1.2.0" }));
    const { updater, download } = scriptedUpdater();
    const { result } = renderHook(() => useUpdates(updater, "1.1.0"));
    let checked: Promise<void> = Promise.resolve();
    await act(async () => {
      checked = result.current.checkForUpdates();
    });
    await act(async () => {
      download.finish();
      await checked;
    });
    expect(result.current.updateReady).toBe("1.2.0");
  });
});
