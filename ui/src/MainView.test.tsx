import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, test, vi } from "vitest";
import { renderMain } from "./test/renderMain";
import { installFakeHost, type FakeHostScript } from "../e2e/support/fakeHost";
import { busyHome, sharedFolders } from "./test/scanFixture";
import { preselect } from "./model/selection";

const GB = 1024 ** 3;
const disk = { total: 100 * GB, free: 40 * GB, used: 60 * GB, percentageUsed: 60, purgeable: 0 };
const volumeC = {
  path: "C:\\",
  name: "Local Disk (C:)",
  isStartup: true,
  isExternal: false,
  total: 100 * GB,
  free: 40 * GB,
  selected: true,
};
const volumeE = { path: "E:\\", name: "E:", isStartup: false, isExternal: true, total: 0, free: 0, selected: true };

function host(answers: FakeHostScript["answers"] = {}, failures: Record<string, string> = {}) {
  installFakeHost({
    answers: {
      get_disk_status: disk,
      get_monitor_config: { monitorEnabled: false },
      get_prescan_status: { enabled: true, active: false, indexedDirs: 0, currentPath: "" },
      list_volumes: [volumeC],
      cancel_scan: null,
      take_auto_clean_runs: [],
      ...answers,
    },
    failures,
  });
  return window.__fakeHost;
}

const heading = () => screen.getByRole("heading", { level: 1 }).textContent;

describe("the main view", () => {
  test("shows the disk status in the header before any scan", async () => {
    host();
    renderMain();
    await waitFor(() => expect(document.querySelector(".header-storage-free")?.textContent).toBe("40 GB free"));
    expect(document.querySelector(".header-storage-total")?.textContent).toBe("60% of 100 GB");
    expect(screen.getByRole("img", { name: "Disk 60% used" })).toBeInTheDocument();
  });

  test("a disk status that cannot be read leaves zeros", async () => {
    host({}, { get_disk_status: "Failed to read disk status" });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    renderMain();
    await waitFor(() => expect(log).toHaveBeenCalledWith("Failed to fetch disk status:", "Failed to read disk status"));
    expect(document.querySelector(".header-storage-labels")?.textContent).toBe("0 B free0% of 0 B");
  });

  test.each([
    ["results", "leftovers", "Clean up after apps"],
    ["results", "nonsense", "Free up space now"],
    ["cleaning", "leftovers", "Dashboard"],
    ["explorer", "system", "Dashboard"],
    ["settings", "system", "Settings & Safety"],
  ])("a reload with view %s and group %s opens %s", (tab, group, title) => {
    host();
    sessionStorage.setItem("activeTab", tab);
    sessionStorage.setItem("resultsTab", group);
    renderMain();
    expect(heading()).toBe(title);
  });

  test("a reload on the results keeps the results and the selection", () => {
    host();
    sessionStorage.setItem("activeTab", "results");
    sessionStorage.setItem("scanResults", JSON.stringify(busyHome()));
    sessionStorage.setItem("selectedPaths", JSON.stringify(["C:\\Users\\ana\\.gradle\\caches\\modules-2"]));
    renderMain();
    expect(document.querySelector(".selected-size-value")?.textContent).toBe("5.1 GB");
    expect(screen.getAllByRole("listitem")).toHaveLength(6);
  });

  test("a scan with one volume starts at once, follows the events and lands on the dashboard", async () => {
    const fake = host();
    const user = userEvent.setup();
    renderMain();
    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    await waitFor(() => expect(fake.pendingCount("start_scan")).toBe(1));
    expect(heading()).toBe("Scanning");
    expect(sessionStorage.getItem("activeTab")).toBe("scanning");
    const bar = screen.getByRole("progressbar", { name: "Scan progress" });
    expect(bar).toHaveAttribute("aria-valuenow", "0");
    expect(bar.firstElementChild).toHaveStyle({ width: "3%" });

    act(() => fake.emit("scan-status", "Checking Docker..."));
    expect(screen.getByText("Step 20 of 23 · 0 B checked")).toBeInTheDocument();

    await act(async () => fake.answer("start_scan", busyHome()));
    expect(heading()).toBe("Dashboard");
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("7.3 GB safe to clean");
    const leftovers = screen.getByRole("button", { name: /App Leftovers/ });
    expect(within(leftovers).getByText("Review")).toBeInTheDocument();
    expect(within(screen.getByRole("button", { name: /^System/ })).queryByText("Review")).toBeNull();
    expect(fake.calls.filter((c) => c.cmd === "start_scan")).toHaveLength(1);
  });

  test("starting again while a scan runs shows that scan instead of a second one", async () => {
    const fake = host();
    const user = userEvent.setup();
    renderMain();
    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    await waitFor(() => expect(fake.pendingCount("start_scan")).toBe(1));
    await user.click(screen.getByRole("button", { name: "Dashboard" }));
    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    expect(heading()).toBe("Scanning");
    expect(fake.calls.filter((c) => c.cmd === "start_scan" || c.cmd === "list_volumes")).toHaveLength(2);
  });

  test("each figure holds what it names, a folder two categories offer counted once", async () => {
    host();
    sessionStorage.setItem("scanResults", JSON.stringify(sharedFolders()));
    sessionStorage.setItem("selectedPaths", JSON.stringify([...preselect(sharedFolders())]));
    const user = userEvent.setup();
    renderMain();
    // Safe to clean is what the scan ticked, Temp and the conda packages; the caches with a rebuild
    // cost are named apart. The orphaned folders are the apps', not the user's own files.
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("3 GB safe to clean");
    expect(document.querySelector(".scan-hero-sub")?.textContent).toBe(
      "Caches your apps and tools rebuild on their own at no cost, across 2 categories, ticked for you. Another 12.5 GB is left for you to tick: the rows marked Rebuild cost.",
    );
    expect(document.querySelector(".header-storage-free")?.textContent).toBe("3 GB safe to clean");
    // The goals hold all their rows: "Clean up after apps" the three orphaned folders, though the
    // cleanup goal offers them too; that goal's 15.5 GB is the 3 GB ticked and the 12.5 GB left.
    expect([...document.querySelectorAll(".nav-item-size")].map((e) => e.textContent)).toEqual(["15.5 GB", "15.5 GB"]);
    // Beside the header's figure, the goal's Clean button frees just that.
    await user.click(screen.getByRole("button", { name: "Review & Clean" }));
    expect(document.querySelector(".results-footer .btn-clean")?.textContent).toBe("Clean 3 GB");
    expect(document.querySelector(".header-storage-free")?.textContent).toBe("3 GB safe to clean");
  });

  test("Review & Clean reviews the goal opened last", async () => {
    host();
    sessionStorage.setItem("scanResults", JSON.stringify(busyHome()));
    const user = userEvent.setup();
    renderMain();
    await user.click(screen.getByRole("button", { name: "Review & Clean" }));
    expect(heading()).toBe("Free up space now");
    await user.click(screen.getByRole("button", { name: /^Clean up after apps/ }));
    await user.click(screen.getByRole("button", { name: "Dashboard" }));
    await user.click(screen.getByRole("button", { name: "Review & Clean" }));
    expect(heading()).toBe("Clean up after apps");
  });

  test("Keep takes the kept rows out of every total at once", async () => {
    host({ set_auto_clean_config: null });
    sessionStorage.setItem("scanResults", JSON.stringify(busyHome()));
    const user = userEvent.setup();
    renderMain();
    const sizes = () => [...document.querySelectorAll(".nav-item-size")].map((e) => e.textContent);
    expect(sizes()).toEqual(["12.4 GB", "720 MB", "12.3 GB"]);
    await user.click(screen.getByRole("button", { name: /Idle Projects/ }));
    await user.click(within(screen.getByRole("listitem")).getByRole("button", { name: /^Always keep/ }));
    expect(sizes()).toEqual(["12.4 GB", "720 MB", "10.5 GB"]);
    expect(screen.getByRole("button", { name: /^Idle Projects/, pressed: true })).toHaveTextContent(
      "Idle Projects · 1 kept",
    );
    await user.click(screen.getByRole("button", { name: "Dashboard" }));
    expect(screen.queryByRole("button", { name: /^Idle Projects/ })).toBeNull();
    // Gradle's caches left unticked, then the large file and the duplicate's extra copy: the idle
    // project's dependencies were never counted as the user's own files.
    expect([...document.querySelectorAll(".scan-hero-sub b")].map((b) => b.textContent)).toEqual(["5.1 GB", "10.5 GB"]);
  });

  test("a goal's tooltip falls silent once it is clicked, so it does not cover what opened, until the pointer leaves", async () => {
    host();
    sessionStorage.setItem("scanResults", JSON.stringify(busyHome()));
    const user = userEvent.setup();
    renderMain();
    const goal = screen.getByRole("button", { name: /^Find what is hogging/ });
    expect(goal).toHaveAttribute("title", "Big, old and forgotten files taking up room");
    await user.click(goal);
    expect(heading()).toBe("Find what is hogging");
    expect(goal).not.toHaveAttribute("title");
    await user.unhover(goal);
    expect(goal).toHaveAttribute("title", "Big, old and forgotten files taking up room");
  });

  test("a card opens its goal focused on its group", async () => {
    host();
    sessionStorage.setItem("scanResults", JSON.stringify(busyHome()));
    const user = userEvent.setup();
    renderMain();
    await user.click(screen.getByRole("button", { name: /Idle Projects/ }));
    expect(heading()).toBe("Find what is hogging");
    expect(screen.getByRole("button", { name: /Idle Projects/, pressed: true })).toBeInTheDocument();
    expect(screen.getAllByRole("listitem").map((li) => li.querySelector(".list-item-name span")?.textContent)).toEqual([
      "webshop",
    ]);
    expect(sessionStorage.getItem("resultsTab")).toBe("projects");
  });

  test("Start Scan from an empty goal lands in that goal", async () => {
    const fake = host();
    const user = userEvent.setup();
    renderMain();
    await user.click(screen.getByRole("button", { name: "Clean up after apps" }));
    expect(screen.getByText("No scan data yet")).toBeInTheDocument();
    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    await waitFor(() => expect(fake.pendingCount("start_scan")).toBe(1));
    await act(async () => fake.answer("start_scan", busyHome()));
    expect(heading()).toBe("Clean up after apps");
    expect(screen.getAllByRole("listitem")).toHaveLength(2);
  });

  test("the disk picker saves the choice; a failure to save is told and the scan still runs", async () => {
    const fake = host({ list_volumes: [volumeC, volumeE] }, { set_selected_volumes: "Access is denied." });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const user = userEvent.setup();
    renderMain();
    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    const picker = await screen.findByRole("dialog", { name: "Which disks should Kelpa scan?" });
    const [startup, external] = within(picker).getAllByRole("checkbox");
    expect(startup).toBeChecked();
    expect(startup).toBeDisabled();
    expect(external).toBeChecked();
    expect(picker.querySelectorAll(".volume-row-free")).toHaveLength(1);
    await user.click(within(picker).getByRole("button", { name: "Start Scan" }));
    await waitFor(() => expect(fake.pendingCount("start_scan")).toBe(1));
    expect(fake.calls.find((c) => c.cmd === "set_selected_volumes")?.args).toEqual({ paths: ["E:\\"] });
    expect(screen.getByRole("status").textContent).toBe("Could not apply the disk selection: Access is denied.");
  });

  test("closing the disk picker scans nothing", async () => {
    const fake = host({ list_volumes: [volumeC, volumeE] });
    const user = userEvent.setup();
    renderMain();
    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    await user.click(await screen.findByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.calls.some((c) => c.cmd === "start_scan")).toBe(false);
  });

  test("a notice lasts 7 seconds, and a new one starts the 7 seconds again", async () => {
    const fake = host({}, { set_monitor_config: "poisoned lock: another task failed inside" });
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
      renderMain();
      await user.click(await screen.findByRole("button", { name: "Enable monitoring" }));
      const text =
        "Couldn't change disk monitoring: poisoned lock: another task failed inside. Try again, or restart Kelpa if it keeps failing.";
      expect(await screen.findByRole("status")).toHaveTextContent(text);
      expect(localStorage.getItem("kelpaMonitorIntroSeen")).toBe("1");
      expect(screen.queryByText("Kelpa can watch your disk space")).toBeNull();
      act(() => void vi.advanceTimersByTime(5000));
      await user.click(screen.getByRole("button", { name: "Start Scan" }));
      await waitFor(() => expect(fake.pendingCount("start_scan")).toBe(1));
      await act(async () => fake.fail("start_scan", "Could not find USERPROFILE directory"));
      expect(screen.getByRole("status")).toHaveTextContent("Scan failed: Could not find USERPROFILE directory");
      act(() => void vi.advanceTimersByTime(6000));
      expect(screen.getByRole("status")).toBeInTheDocument();
      act(() => void vi.advanceTimersByTime(1100));
      expect(screen.queryByRole("status")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  test("settings the program could not read are named once, until dismissed", async () => {
    const kept = "C:\\Users\\ana\\AppData\\Local\\com.kelpa.app\\monitor_config.json.unreadable";
    const fake = host({ get_unreadable_settings: [kept] });
    const user = userEvent.setup();
    renderMain();
    const alert = await screen.findByRole("alert");
    expect(alert).toHaveTextContent(
      `Your settings could not be read and were reset to their defaults. The unreadable file was kept as ${kept}.`,
    );
    await user.click(within(alert).getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).toBeNull();
    await user.click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(fake.calls.filter((c) => c.cmd === "get_unreadable_settings")).toHaveLength(1);
  });

  test.each([
    ["nothing was reset", { get_unreadable_settings: [] }, {}],
    ["the program cannot tell", {}, { get_unreadable_settings: "Command get_unreadable_settings not found" }],
  ])("no word of reset settings when %s", async (_, answers, failures) => {
    const fake = host(answers, failures);
    vi.spyOn(console, "error").mockImplementation(() => {});
    renderMain();
    await waitFor(() => expect(fake.calls.some((c) => c.cmd === "get_unreadable_settings")).toBe(true));
    await act(async () => {});
    expect(screen.queryByRole("alert")).toBeNull();
  });

  test("runs of automatic cleanup are taken at start and after each run, and each is stored once", async () => {
    const run = (at: number, path: string) => ({ at, bytes: 4096, trigger: "schedule", paths: [path] });
    const fake = host({ take_auto_clean_runs: [run(1_770_000_000, "C:\\a.log"), run(1_770_090_000, "C:\\b.log")] });
    renderMain();
    const stored = () => JSON.parse(localStorage.getItem("kelpaCleanHistory") ?? "[]") as { at: string }[];
    await waitFor(() => expect(stored()).toHaveLength(2));
    expect(stored().map((e) => e.at)).toEqual(["2026-02-03T03:40:00.000Z", "2026-02-02T02:40:00.000Z"]);
    // Should the program hand the same runs over again, none is listed twice.
    act(() => fake.emit("auto-clean-finished", true));
    await waitFor(() => expect(fake.calls.filter((c) => c.cmd === "take_auto_clean_runs")).toHaveLength(2));
    await act(async () => {});
    expect(stored()).toHaveLength(2);
  });

  test("a program that cannot hand over its runs leaves the history as it was", async () => {
    const fake = host({}, { take_auto_clean_runs: "Command take_auto_clean_runs not found" });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    renderMain();
    await waitFor(() => expect(warn).toHaveBeenCalled());
    expect(fake.calls.filter((c) => c.cmd === "take_auto_clean_runs")).toHaveLength(1);
    expect(localStorage.getItem("kelpaCleanHistory")).toBeNull();
  });

  test("the offer to monitor is not shown while monitoring is on", async () => {
    host({ get_monitor_config: { monitorEnabled: true } });
    renderMain();
    await waitFor(() => expect(window.__fakeHost.calls.some((c) => c.cmd === "get_monitor_config")).toBe(true));
    await act(async () => {});
    expect(screen.queryByText("Kelpa can watch your disk space")).toBeNull();
  });

  test("the indexing chip shows while the indexer measures", async () => {
    const fake = host();
    renderMain();
    await waitFor(() => expect(fake.calls.some((c) => c.cmd === "get_prescan_status")).toBe(true));
    await waitFor(() => expect(fake.listenerCount("prescan-progress")).toBeGreaterThan(0));
    act(() => fake.emit("prescan-progress", { path: "C:\\Users\\ana\\src", indexed: 12 }));
    expect(screen.getByText("Indexing folders…").parentElement).toHaveAttribute(
      "title",
      "Measuring C:\\Users\\ana\\src",
    );
    act(() => fake.emit("prescan-active", false));
    expect(screen.queryByText("Indexing folders…")).toBeNull();
  });
});

describe("the Keep List", () => {
  test("a kept result leaves the selection and shows in Settings until removed, which selects nothing again", async () => {
    host();
    sessionStorage.setItem("activeTab", "results");
    sessionStorage.setItem("resultsTab", "system");
    sessionStorage.setItem("scanResults", JSON.stringify(busyHome()));
    sessionStorage.setItem(
      "selectedPaths",
      JSON.stringify([
        "C:\\Users\\ana\\AppData\\Local\\Temp\\setup.log",
        "C:\\Users\\ana\\AppData\\Local\\CrashDumps\\app.dmp",
      ]),
    );
    const user = userEvent.setup();
    renderMain();
    await user.click(screen.getByRole("button", { name: "Always keep User Temp" }));
    expect(JSON.parse(sessionStorage.getItem("selectedPaths")!)).toEqual([
      "C:\\Users\\ana\\AppData\\Local\\CrashDumps\\app.dmp",
    ]);
    const kept = [
      "C:\\Users\\ana\\AppData\\Local\\Temp\\build-cache",
      "C:\\Users\\ana\\AppData\\Local\\Temp\\setup.log",
    ];
    expect(JSON.parse(localStorage.getItem("kelpaSettings")!).keepPaths).toEqual(kept);
    // The row stays, says it is kept and holds the focus; the notice says what happened.
    expect(screen.queryByRole("button", { name: "Always keep User Temp" })).toBeNull();
    expect(screen.getByText("Kept")).toHaveFocus();
    expect(document.querySelector(".app-notice")?.textContent).toBe(
      "The 2 items under User Temp are on your Keep List. Kelpa won’t offer or remove them again, but new ones there may still be offered.",
    );
    expect((screen.getByRole("checkbox", { name: "User Temp" }) as HTMLInputElement).disabled).toBe(true);

    await user.click(screen.getByRole("button", { name: "Settings" }));
    for (const path of kept) {
      expect(screen.getByTitle(path)).toHaveClass("keep-list-path");
      await user.click(screen.getByRole("button", { name: `Stop keeping ${path}` }));
    }
    expect(screen.getByText(/^Nothing kept yet\./)).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem("kelpaSettings")!).keepPaths).toEqual([]);
    expect(JSON.parse(sessionStorage.getItem("selectedPaths")!)).toEqual([
      "C:\\Users\\ana\\AppData\\Local\\CrashDumps\\app.dmp",
    ]);
  });

  test.each([
    [
      "one tool's own folder keeps that folder, so nothing new in it is offered again",
      "npm Cache",
      ["C:\\Users\\ana\\AppData\\Local\\npm-cache"],
      "npm Cache is on your Keep List: Kelpa won’t offer or remove it again. Settings lists what you keep.",
    ],
    [
      "leftovers found in folders others share keep what is listed, and say new ones may come",
      "OldEditor",
      ["C:\\Users\\ana\\AppData\\Roaming\\OldEditor", "C:\\Users\\ana\\AppData\\Local\\OldEditorHelper"],
      "The 2 items under OldEditor are on your Keep List. Kelpa won’t offer or remove them again, but new ones there may still be offered.",
    ],
  ])("Keep on a row: %s", async (_, name, stored, notice) => {
    host();
    sessionStorage.setItem("scanResults", JSON.stringify(busyHome()));
    const user = userEvent.setup();
    renderMain();
    const goal = name === "OldEditor" ? /^Clean up after apps/ : /^Free up space now/;
    await user.click(screen.getByRole("button", { name: goal }));
    await user.click(screen.getByRole("button", { name: `Always keep ${name}` }));
    expect(JSON.parse(localStorage.getItem("kelpaSettings")!).keepPaths).toEqual(stored);
    expect(document.querySelector(".app-notice")?.textContent).toBe(notice);
  });

  test("the next scan carries the Keep List", async () => {
    localStorage.setItem("kelpaSettings", JSON.stringify({ keepPaths: ["C:\\Users\\ana\\Games"] }));
    const fake = host();
    const user = userEvent.setup();
    renderMain();
    await user.click(screen.getByRole("button", { name: "Start Scan" }));
    await waitFor(() => expect(fake.pendingCount("start_scan")).toBe(1));
    expect(fake.calls.find((c) => c.cmd === "start_scan")?.args).toMatchObject({
      keepPaths: ["C:\\Users\\ana\\Games"],
    });
  });
});
