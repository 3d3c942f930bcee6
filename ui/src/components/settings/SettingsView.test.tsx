// The Settings view inside the main view: switches that follow the host's answers and events,
// Run Now, the Keep List the host's auto-clean receives, and the copied history.
import { act, cleanup, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, test, vi } from "vitest";
import { renderMain } from "../../test/renderMain";
import { installFakeHost, type FakeHostScript } from "../../../e2e/support/fakeHost";
import { monitorConfig } from "../../../e2e/support/pageKit";

function host(answers: FakeHostScript["answers"] = {}, failures: Record<string, string> = {}) {
  installFakeHost({
    answers: {
      get_disk_status: { total: 1, free: 1, used: 0, percentageUsed: 0 },
      get_monitor_config: monitorConfig(),
      get_prescan_status: { enabled: true, active: false, indexedDirs: 0, lastRunAt: 0, currentPath: "" },
      shell_autostart_is_enabled: false,
      shell_autostart_enable: null,
      set_auto_clean_config: monitorConfig(),
      ...answers,
    },
    failures,
  });
  return window.__fakeHost;
}

function openSettings() {
  sessionStorage.setItem("activeTab", "settings");
  renderMain();
}

const toggle = (name: string) => screen.getByRole("switch", { name });
const count = (fake: ReturnType<typeof host>, cmd: string) => fake.calls.filter((c) => c.cmd === cmd).length;

describe("the Settings view", () => {
  test("the tray's monitor item flips the switch and start at login is read again", async () => {
    const fake = host();
    openSettings();
    await waitFor(() => expect(count(fake, "shell_autostart_is_enabled")).toBe(1));
    fake.setAnswer("shell_autostart_is_enabled", true);
    await act(async () => fake.emit("monitor-config-changed", true));
    await waitFor(() => expect(toggle("Launch Kelpa at Login")).toBeChecked());
    expect(toggle("Monitor Disk Space in Background")).toBeChecked();
  });

  test("switching monitoring on reads start at login; a failure to switch says so and moves nothing", async () => {
    const fake = host({ set_monitor_config: monitorConfig({ monitorEnabled: true }) });
    openSettings();
    await waitFor(() => expect(count(fake, "set_auto_clean_config")).toBe(1));
    const reads = count(fake, "shell_autostart_is_enabled");
    // The host turns start at login on with monitoring; the page only reads it.
    fake.setAnswer("shell_autostart_is_enabled", true);
    await userEvent.click(toggle("Monitor Disk Space in Background"));
    await waitFor(() => expect(toggle("Monitor Disk Space in Background")).toBeChecked());
    await waitFor(() => expect(count(fake, "shell_autostart_is_enabled")).toBe(reads + 1));
    await waitFor(() => expect(toggle("Launch Kelpa at Login")).toBeChecked());
    expect(count(fake, "shell_autostart_enable")).toBe(0);

    fake.setFailure("shell_autostart_disable", "no autostart folder");
    await userEvent.click(toggle("Launch Kelpa at Login"));
    await waitFor(() =>
      expect(document.querySelector(".app-notice")?.textContent).toBe(
        "Couldn't change launch at login: no autostart folder. Check Startup apps in Windows Settings.",
      ),
    );
    expect(toggle("Launch Kelpa at Login")).toBeChecked();
  });

  test("the indexer's switch shows the answered status; a count shows in the user's digit grouping", async () => {
    const fake = host({
      set_prescan_enabled: { enabled: false, active: false, indexedDirs: 12345, lastRunAt: 0, currentPath: "" },
    });
    openSettings();
    const row = () => toggle("Measure Folders Ahead of Time").closest(".settings-row")!;
    await waitFor(() => expect(toggle("Measure Folders Ahead of Time")).toBeChecked());
    expect(row().textContent).not.toMatch(/folders measured so far/);
    await userEvent.click(toggle("Measure Folders Ahead of Time"));
    await waitFor(() => expect(toggle("Measure Folders Ahead of Time")).not.toBeChecked());
    expect(row().textContent).toMatch(/ 12,345 folders measured so far\.$/);
    expect(fake.calls.find((c) => c.cmd === "set_prescan_enabled")?.args).toEqual({ enabled: false });
  });

  test.each([
    [
      "auto-clean, held unsaved on a full disk",
      "set_auto_clean_config",
      "Clean up automatically",
      { autoCleanEnabled: true },
      "Couldn't save automatic cleanup: No space left on device. The change is in force until Kelpa quits.",
    ],
    [
      "monitoring, held unsaved on a full disk",
      "set_monitor_config",
      "Monitor Disk Space in Background",
      { monitorEnabled: true },
      "Couldn't save disk monitoring: No space left on device. The change is in force until Kelpa quits.",
    ],
    [
      "auto-clean, not taken",
      "set_auto_clean_config",
      "Clean up automatically",
      {},
      "Couldn't change automatic cleanup: No space left on device. Try again, or restart Kelpa if it keeps failing.",
    ],
  ])("a change that fails (%s): the page shows what the host holds", async (_, cmd, name, held, notice) => {
    const fake = host();
    openSettings();
    await waitFor(() => expect(count(fake, "set_auto_clean_config")).toBe(1));
    fake.setFailure(cmd, "No space left on device");
    fake.setAnswer("get_monitor_config", monitorConfig(held));
    const reads = count(fake, "get_monitor_config");
    await userEvent.click(toggle(name));
    await waitFor(() => expect(document.querySelector(".app-notice")?.textContent).toBe(notice));
    expect(count(fake, "get_monitor_config")).toBe(reads + 1);
    const takenUnsaved = Object.keys(held).length > 0;
    expect((toggle(name) as HTMLInputElement).checked).toBe(takenUnsaved);
    const line = screen.queryByText(/could not be saved/);
    expect(line?.textContent ?? null).toBe(
      takenUnsaved
        ? "Your latest settings could not be saved (No space left on device). Kelpa uses them as shown here until it quits."
        : null,
    );
    if (!takenUnsaved) return;
    // The next save that works writes the change too: the line goes.
    fake.setAnswer(cmd, monitorConfig(held));
    await userEvent.click(toggle(name));
    await waitFor(() => expect(screen.queryByText(/could not be saved/)).toBeNull());
  });

  const full = "No space left on device";
  const noFolder = "no autostart folder";
  const stillOff = `, but launch at login is still off: ${noFolder}. Check Startup apps in Windows Settings.`;
  test.each([
    [
      "auto-clean held unsaved",
      "set_auto_clean_config",
      "Clean up automatically",
      full,
      "",
      `Couldn't save automatic cleanup: ${full}. The change is in force until Kelpa quits.`,
    ],
    [
      "auto-clean held unsaved, start at login refused",
      "set_auto_clean_config",
      "Clean up automatically",
      full,
      noFolder,
      `Couldn't save automatic cleanup: ${full}. The change is in force until Kelpa quits${stillOff}`,
    ],
    [
      "monitoring held unsaved",
      "set_monitor_config",
      "Monitor Disk Space in Background",
      full,
      "",
      `Couldn't save disk monitoring: ${full}. The change is in force until Kelpa quits.`,
    ],
    [
      "monitoring held unsaved, start at login refused",
      "set_monitor_config",
      "Monitor Disk Space in Background",
      full,
      noFolder,
      `Couldn't save disk monitoring: ${full}. The change is in force until Kelpa quits${stillOff}`,
    ],
    [
      "monitoring saved, start at login refused",
      "set_monitor_config",
      "Monitor Disk Space in Background",
      "",
      noFolder,
      `Couldn't change launch at login: ${noFolder}. Check Startup apps in Windows Settings.`,
    ],
  ])(
    "a switch turned on (%s): launch at login follows, or the notice says it did not",
    async (_, cmd, name, saveError, loginError, notice) => {
      const on = cmd === "set_monitor_config" ? { monitorEnabled: true } : { autoCleanEnabled: true };
      const fake = host({ set_monitor_config: monitorConfig(on) });
      openSettings();
      await waitFor(() => expect(count(fake, "set_auto_clean_config")).toBe(1));
      if (saveError) fake.setFailure(cmd, saveError);
      if (loginError) fake.setFailure("shell_autostart_enable", loginError);
      fake.setAnswer("get_monitor_config", monitorConfig(on));
      await userEvent.click(toggle(name));
      await waitFor(() => expect(document.querySelector(".app-notice")?.textContent).toBe(notice));
      expect(toggle(name)).toBeChecked();
      expect(count(fake, "shell_autostart_enable")).toBe(1);
      expect((toggle("Launch Kelpa at Login") as HTMLInputElement).checked).toBe(!loginError);
    },
  );

  test("Run Now while a run is going: no 'Cleaning now…' and no notice", async () => {
    const fake = host({ run_auto_clean_now: false });
    openSettings();
    const card = await screen.findByRole("region", { name: "Automatic Cleanup" });
    await userEvent.click(within(card).getByRole("button", { name: "Run Now" }));
    await waitFor(() => expect(count(fake, "run_auto_clean_now")).toBe(1));
    expect(within(card).getByText("Not run yet.")).toBeInTheDocument();
    expect(document.querySelector(".app-notice")).toBeNull();
  });

  test("the host's Keep List fills an empty one; a Keep List the page holds is the one sent", async () => {
    const hostList = ["C:\\Users\\ana\\Old"];
    let fake = host({ get_monitor_config: monitorConfig({ keepPaths: hostList }) });
    openSettings();
    await waitFor(() => expect(screen.getByTitle(hostList[0])).toBeInTheDocument());
    // The list is sent and saved by effects that run after it is shown.
    await waitFor(() =>
      expect(fake.calls.find((c) => c.cmd === "set_auto_clean_config")?.args).toMatchObject({ keepPaths: hostList }),
    );
    await waitFor(() => expect(JSON.parse(localStorage.getItem("kelpaSettings")!).keepPaths).toEqual(hostList));

    cleanup();
    localStorage.setItem("kelpaSettings", JSON.stringify({ keepPaths: ["C:\\Users\\ana\\Mine"] }));
    fake = host({ get_monitor_config: monitorConfig({ keepPaths: hostList }) });
    openSettings();
    await waitFor(() => expect(count(fake, "set_auto_clean_config")).toBe(1));
    expect(fake.calls.find((c) => c.cmd === "set_auto_clean_config")?.args).toMatchObject({
      keepPaths: ["C:\\Users\\ana\\Mine"],
    });
  });

  test.each([
    ["the clipboard takes it", true, "Copied the list of removed files."],
    ["the clipboard refuses", false, "Could not copy to the clipboard. Select the list above and copy it by hand."],
  ])("Copy list: %s", async (_, accepts, notice) => {
    host();
    const writeText = vi.fn(() => (accepts ? Promise.resolve() : Promise.reject(new Error("denied"))));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    localStorage.setItem(
      "kelpaCleanHistory",
      JSON.stringify([
        {
          at: "2026-03-02T10:15:00.000Z",
          freedBytes: 2048,
          trashedBytes: 0,
          items: [{ path: "C:\\a", mode: "deleted" }],
          failed: 0,
        },
      ]),
    );
    openSettings();
    expect(document.querySelector(".history-item summary")?.textContent).toMatch(/2 KB freed$/);
    await userEvent.click(screen.getByRole("button", { name: "Copy list" }));
    expect(writeText).toHaveBeenCalledWith("Deleted\tC:\\a");
    await waitFor(() => expect(document.querySelector(".app-notice")?.textContent).toBe(notice));
  });
});
