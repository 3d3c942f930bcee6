// The clean flow inside the main view, with the scripted host and a clock the test moves.
import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { renderMain } from "../test/renderMain";
import { installFakeHost, type FakeHostScript } from "../../e2e/support/fakeHost";
import { busyHome, file, item, scanResults, sub } from "../test/scanFixture";
import type { ScanResults } from "../model/records";

const GB = 1024 ** 3;
const disk = { total: 100 * GB, free: 40 * GB, used: 60 * GB, percentageUsed: 60, purgeable: 0 };
const npmCache = "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache";
const chromeCache = "C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Cache";
const snapshotId = "{3808876b-c176-4e48-b7ae-04046e6cc752}";

function host(answers: FakeHostScript["answers"] = {}, failures: Record<string, string> = {}) {
  installFakeHost({
    answers: {
      get_disk_status: disk,
      get_monitor_config: { monitorEnabled: true },
      get_prescan_status: { enabled: true, active: false, indexedDirs: 0, currentPath: "" },
      ...answers,
    },
    failures,
  });
  return window.__fakeHost;
}

function onResults(results: ScanResults, selected: string[], group: string) {
  sessionStorage.setItem("activeTab", "results");
  sessionStorage.setItem("resultsTab", group);
  sessionStorage.setItem("scanResults", JSON.stringify(results));
  sessionStorage.setItem("selectedPaths", JSON.stringify(selected));
  renderMain();
}

const withSnapshot = () => {
  const results = scanResults({ largeFiles: [file("C:\\v.mkv", GB)] });
  results.snapshots = {
    size: 0,
    supported: true,
    requiresAdmin: false,
    items: [{ id: snapshotId, name: "Restore point", date: "", size: 0 }],
  };
  return results;
};

let user: ReturnType<typeof userEvent.setup>;
beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
});
afterEach(() => vi.useRealTimers());

async function confirmClean() {
  await user.click(document.querySelector(".results-footer .btn-clean") as HTMLElement);
  const dialog = await screen.findByRole("dialog", { name: "Review what will be removed" });
  await user.click(within(dialog).getByRole("button", { name: /^Clean / }));
}

describe("the clean inside the main view", () => {
  test("a quick clean still shows the cleaning view for 600 ms, the last part finishing up", async () => {
    host({
      check_running_apps: [],
      clean_files: { success: true, reclaimedBytes: GB, trashedBytes: 0, untouchedPaths: [], errors: [] },
    });
    onResults(busyHome(), [npmCache], "developer");
    await confirmClean();
    await waitFor(() => expect(screen.getByText("Finishing up...")).toBeInTheDocument());
    expect(document.querySelector(".scan-progress-meta")?.textContent).toBe("Removing 1 of 1 item · 1 GB cleaned");
    expect(document.querySelector(".scan-progress-bar-fill")).toHaveStyle({ width: "100%" });
    await act(async () => void vi.advanceTimersByTime(300));
    expect(document.querySelector(".cleaning-layout")).not.toBeNull();
    await act(async () => void vi.advanceTimersByTime(400));
    await waitFor(() => expect(document.querySelector(".success-size")?.textContent).toBe("1 GB"));
  });

  test("the clean hands back when the scan began, so what changed since then stays", async () => {
    const fake = host({
      check_running_apps: [],
      clean_files: { success: true, reclaimedBytes: GB, trashedBytes: 0, untouchedPaths: [], errors: [] },
    });
    onResults({ ...busyHome(), scanStartedAt: 1_765_000_000_123 }, [npmCache], "developer");
    await confirmClean();
    await waitFor(() => expect(fake.calls.map((c) => c.cmd)).toContain("clean_files"));
    const call = fake.calls.find((c) => c.cmd === "clean_files");
    expect(call?.args).toMatchObject({ paths: [npmCache], scanStartedAt: 1_765_000_000_123 });
  });

  test("only restore points: no clean_files, their own status, and 0 B freed", async () => {
    const fake = host();
    onResults(withSnapshot(), [`snapshot://${snapshotId}`], "snapshots");
    expect(screen.getByRole("button", { name: "Clean 1 Restore Point" })).toBeEnabled();
    await confirmClean();
    await waitFor(() => expect(fake.pendingCount("delete_snapshots")).toBe(1));
    expect(document.querySelector(".cleaning-sub")?.textContent).toBe("Removing local snapshots...");
    await act(async () =>
      fake.answer("delete_snapshots", {
        success: true,
        reclaimedBytes: 0,
        trashedBytes: 0,
        untouchedPaths: [],
        errors: [],
      }),
    );
    await waitFor(() => expect(screen.getByText("Finishing up...")).toBeInTheDocument());
    expect(document.querySelector(".cleaning-layout .scanning-path")).toBeNull();
    expect(document.querySelector(".scan-progress-meta")).toBeNull();
    expect(document.querySelector(".scan-progress-bar-fill")).toHaveStyle({ width: "100%" });
    await act(async () => void vi.advanceTimersByTime(600));
    await waitFor(() => expect(document.querySelector(".success-size")?.textContent).toBe("0 B"));
    expect(fake.calls.map((c) => c.cmd)).not.toContain("clean_files");
    expect(fake.calls.find((c) => c.cmd === "delete_snapshots")?.args).toEqual({ ids: [snapshotId] });
  });

  test("only restore points whose removal fails: back to the results, nothing recorded", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    host({}, { delete_snapshots: "Invalid snapshot id: {x}" });
    onResults(withSnapshot(), [`snapshot://${snapshotId}`], "snapshots");
    await confirmClean();
    await waitFor(() =>
      expect(screen.getByRole("status")).toHaveTextContent("Failed to clean files: Invalid snapshot id: {x}"),
    );
    expect(document.querySelector(".results-layout")).not.toBeNull();
    expect(localStorage.getItem("kelpaCleanHistory")).toBeNull();
    expect(JSON.parse(sessionStorage.getItem("selectedPaths")!)).toEqual([`snapshot://${snapshotId}`]);
  });

  test("seven errors: six are listed, and the closing line counts one more", async () => {
    const errors = Array.from({ length: 7 }, (_, i) => ({
      path: `C:\\Users\\ana\\x\\f${i}`,
      error: "Skipped: in use",
    }));
    host({
      check_running_apps: [],
      clean_files: { success: true, reclaimedBytes: GB, trashedBytes: 0, untouchedPaths: [], errors },
    });
    onResults(busyHome(), [npmCache], "developer");
    await confirmClean();
    await act(async () => void vi.advanceTimersByTime(600));
    const box = await waitFor(() => document.querySelector(".cleanup-warning-box") as HTMLElement);
    expect(box).toHaveTextContent("7 items were left in place:");
    expect(box.querySelectorAll("li")).toHaveLength(6);
    expect(within(box).getByText("f0")).toHaveAttribute("title", "C:\\Users\\ana\\x\\f0");
    expect(box).toHaveTextContent("and 1 more. The full list is in Settings → Cleaning History.");
  });

  test("Empty Recycle Bin now asks first: Cancel has the focus and empties nothing; yes empties it all, and the focus and the status move to the new figure", async () => {
    const video = "C:\\Users\\ana\\Videos\\v.mkv";
    const fake = host({
      clean_files: { success: true, reclaimedBytes: 0, trashedBytes: GB, untouchedPaths: [], errors: [] },
      empty_trash: 3 * GB,
    });
    const results = scanResults({ largeFiles: [file(video, GB), file("C:\\w.mkv", GB)] });
    results.trash = {
      size: 2 * GB,
      items: [item("Recycle Bin", "recyclebin://all", "free", [sub("recyclebin://all", 2 * GB)])],
    };
    results.trash.items[0].subItems[0].name = "12 items";
    onResults(results, [video], "largeFiles");
    await confirmClean();
    await act(async () => void vi.advanceTimersByTime(600));
    const emptyNow = await screen.findByRole("button", { name: "Empty Recycle Bin now" });

    await user.click(emptyNow);
    let dialog = screen.getByRole("dialog", { name: "Empty the Recycle Bin?" });
    expect(within(dialog).getByRole("button", { name: "Cancel" })).toHaveFocus();
    expect(dialog).toHaveTextContent(
      "Everything in the Recycle Bin is deleted for good, including items that were there before this clean.",
    );
    const rows = [...dialog.querySelectorAll(".clean-confirm-row")].map((row) => row.textContent);
    expect(rows).toEqual(["Moved there by this clean1 item, 1 GB", "Found there by the last scan12 items, 2 GB"]);
    // Enter on the focused Cancel, then Escape: neither empties anything.
    await user.keyboard("{Enter}");
    expect(screen.queryByRole("dialog")).toBeNull();
    await user.click(emptyNow);
    await user.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.calls.map((c) => c.cmd)).not.toContain("empty_trash");

    expect(screen.getByTestId("announcer")).toHaveTextContent("Cleanup completed. 1 GB moved to the Recycle Bin.");
    await user.click(emptyNow);
    dialog = screen.getByRole("dialog", { name: "Empty the Recycle Bin?" });
    await user.tab();
    expect(within(dialog).getByRole("button", { name: "Empty Recycle Bin" })).toHaveFocus();
    await user.keyboard("{Enter}");
    await waitFor(() => expect(document.querySelector(".success-size")?.textContent).toBe("3 GB"));
    expect(fake.calls.filter((c) => c.cmd === "empty_trash")).toHaveLength(1);
    expect(document.querySelector(".success-trash-box")).toBeNull();
    await waitFor(() => expect(document.querySelector(".success-figure")).toHaveFocus());
    expect(document.activeElement).toHaveTextContent("3 GBfreed on your PC");
    expect(screen.getByTestId("announcer")).toHaveTextContent(/^Recycle Bin emptied\. 3 GB freed\.$/);
  });

  test("emptying the Recycle Bin fails: the notice names the error, the box stays", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    host(
      { clean_files: { success: true, reclaimedBytes: 0, trashedBytes: GB, untouchedPaths: [], errors: [] } },
      { empty_trash: "SHEmptyRecycleBinW failed (0x80004005)" },
    );
    onResults(scanResults({ largeFiles: [file("C:\\v.mkv", GB)] }), ["C:\\v.mkv"], "largeFiles");
    await confirmClean();
    await act(async () => void vi.advanceTimersByTime(600));
    await user.click(await screen.findByRole("button", { name: "Empty Recycle Bin now" }));
    await user.click(screen.getByRole("button", { name: "Empty Recycle Bin" }));
    await waitFor(() =>
      expect(screen.getByRole("status")).toHaveTextContent(/^SHEmptyRecycleBinW failed \(0x80004005\)$/),
    );
    const emptyNow = screen.getByRole("button", { name: "Empty Recycle Bin now" });
    expect(emptyNow).toBeEnabled();
    await waitFor(() => expect(emptyNow).toHaveFocus());
    expect(document.querySelector(".success-title")?.textContent).toBe("moved to the Recycle Bin on your PC");
    expect(screen.getByTestId("announcer")).toHaveTextContent(/^Cleanup completed\. 1 GB moved to the Recycle Bin\.$/);
  });

  test("the Recycle Bin emptied in part: what went is freed and booked, the notice says what stayed, the box stays", async () => {
    const fake = host({
      clean_files: { success: true, reclaimedBytes: 0, trashedBytes: GB, untouchedPaths: [], errors: [] },
    });
    onResults(scanResults({ largeFiles: [file("C:\\v.mkv", GB)] }), ["C:\\v.mkv"], "largeFiles");
    await confirmClean();
    await act(async () => void vi.advanceTimersByTime(600));
    await user.click(await screen.findByRole("button", { name: "Empty Recycle Bin now" }));
    await user.click(screen.getByRole("button", { name: "Empty Recycle Bin" }));
    await waitFor(() => expect(fake.pendingCount("empty_trash")).toBe(1));
    const left =
      "The Recycle Bin was emptied only in part: 1.5 MB was freed, and 1 item is still in it. Nothing else was touched.";
    await act(async () => {
      fake.emit("trash-emptied", 1_548_576);
      fake.fail("empty_trash", left);
    });

    await waitFor(() => expect(screen.getByRole("status")).toHaveTextContent(left));
    expect(document.querySelector(".success-size")?.textContent).toBe("1.5 MB");
    expect(screen.getByRole("button", { name: "Empty Recycle Bin now" })).toBeEnabled();
    const history = JSON.parse(localStorage.getItem("kelpaCleanHistory") ?? "[]");
    expect(history[0]).toMatchObject({ kind: "emptiedBin", freedBytes: 1_548_576 });
    expect(fake.listenerCount("trash-emptied")).toBe(0);
  });

  test("the running-apps warning: Cancel cleans nothing; a failed check lets the clean go ahead", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const fake = host({
      clean_files: { success: true, reclaimedBytes: GB, trashedBytes: 0, untouchedPaths: [], errors: [] },
    });
    onResults(busyHome(), [chromeCache], "apps");
    await confirmClean();
    await waitFor(() => expect(fake.pendingCount("check_running_apps")).toBe(1));
    await act(async () => fake.answer("check_running_apps", ["Chrome Cache"]));
    await user.click(
      within(screen.getByRole("dialog", { name: "Close these apps first" })).getByRole("button", { name: "Cancel" }),
    );
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.calls.map((c) => c.cmd)).not.toContain("clean_files");

    await confirmClean();
    await waitFor(() => expect(fake.pendingCount("check_running_apps")).toBe(1));
    await act(async () => fake.fail("check_running_apps", "tasklist failed"));
    await waitFor(() => expect(fake.calls.map((c) => c.cmd)).toContain("clean_files"));
  });
});

describe("the clean outside the app host", () => {
  test("nothing is removed, the notice says why and the results stay", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    const fetch = vi.spyOn(window, "fetch");
    onResults(busyHome(), [npmCache], "developer");
    await confirmClean();
    await waitFor(() =>
      expect(screen.getByRole("status")).toHaveTextContent(
        "Failed to clean files: Files can be cleaned only in the app",
      ),
    );
    expect(log).toHaveBeenCalledWith("Clean failed:", expect.any(Error));
    expect(fetch).not.toHaveBeenCalled();
    expect(document.querySelector(".results-layout")).not.toBeNull();
  });
});
