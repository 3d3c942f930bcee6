// The explorer inside the main view, with the scripted host and a clock the test moves.
import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { renderMain } from "../test/renderMain";
import { installFakeHost, type FakeHostScript } from "../../e2e/support/fakeHost";

const home = "C:\\Users\\ana";
const entries = [
  { name: "Games", path: `${home}\\Games`, size: 1000, type: "directory" },
  { name: "Games2", path: `${home}\\Games2`, size: 500, type: "directory" },
  { name: "save.dat", path: `${home}\\Games/save.dat`, size: 10, type: "file" },
];

function host(answers: FakeHostScript["answers"] = {}) {
  installFakeHost({
    answers: {
      get_disk_status: { total: 1, free: 1, used: 0, percentageUsed: 0 },
      get_monitor_config: { monitorEnabled: false },
      get_prescan_status: { enabled: true, active: false, indexedDirs: 0, currentPath: "" },
      explorer_roots: [home],
      ...answers,
    },
  });
  return window.__fakeHost;
}

let user: ReturnType<typeof userEvent.setup>;
beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
});
afterEach(() => vi.useRealTimers());

const openExplorer = () => user.click(screen.getByRole("button", { name: "Explore Disk" }));

describe("the explorer in the main view", () => {
  test("a long live listing counts whole seconds and says why after 20 of them", async () => {
    const fake = host();
    renderMain();
    await openExplorer();
    await waitFor(() => expect(fake.pendingCount("explore_path")).toBe(1));
    await act(async () => void vi.advanceTimersByTime(12_100));
    expect(document.querySelector(".explorer-working-elapsed")?.textContent).toBe("12s");
    expect(screen.queryByText(/Large folders can take up to a minute/)).toBeNull();
    await act(async () => void vi.advanceTimersByTime(9_000));
    expect(document.querySelector(".explorer-working-elapsed")?.textContent).toBe("21s");
    expect(screen.getByText(/Large folders can take up to a minute the first time\./)).toBeInTheDocument();
    await act(async () => fake.answer("explore_path", { path: home, entries: [], isRoot: true, fromCache: false }));
    await waitFor(() => expect(screen.getByText("This folder is empty.")).toBeInTheDocument());
    expect(document.querySelector(".explorer-working")).toBeNull();
    expect(fake.listenerCount("explore-progress")).toBe(0);
  });

  test("an error that is not a text reads as a folder that could not be read", async () => {
    const fake = host();
    renderMain();
    await openExplorer();
    await waitFor(() => expect(fake.pendingCount("explore_path")).toBe(1));
    await act(async () => fake.fail("explore_path", { code: 5 } as unknown as string));
    await waitFor(() =>
      expect(document.querySelector(".explorer-error")?.textContent).toBe("Could not read that folder."),
    );
    expect(screen.queryByText("This folder is empty.")).toBeNull();
  });

  test("a kept folder marks what lies inside it, with either separator, but not its namesake", async () => {
    const fake = host({ explore_path: { path: home, entries, isRoot: true, fromCache: false } });
    localStorage.setItem("kelpaSettings", JSON.stringify({ keepPaths: [`${home}\\Games`] }));
    renderMain();
    await openExplorer();
    await waitFor(() => expect(document.querySelectorAll(".explorer-row")).toHaveLength(3));
    const kept = [...document.querySelectorAll(".explorer-row")].map((row) => row.classList.contains("kept"));
    expect(kept).toEqual([true, false, true]);
    expect(screen.getByRole("checkbox", { name: "save.dat" })).toBeDisabled();
    // With only the home folder among the roots there is nothing to choose between.
    expect(document.querySelector(".explorer-roots")).toBeNull();
    expect(fake.calls.filter((c) => c.cmd === "explorer_roots")).toHaveLength(1);

    await user.click(screen.getByRole("button", { name: "Settings" }));
    await user.click(screen.getByRole("button", { name: `Stop keeping ${home}\\Games` }));
    await openExplorer();
    expect(document.querySelectorAll(".explorer-row.kept")).toHaveLength(0);
    expect(fake.calls.filter((c) => c.cmd === "explore_path")).toHaveLength(1);
  });

  test("Enter on Keep leaves the keyboard's focus on that row, on its Kept tag", async () => {
    host({ explore_path: { path: home, entries, isRoot: true, fromCache: false } });
    renderMain();
    await openExplorer();
    await waitFor(() => expect(document.querySelectorAll(".explorer-row")).toHaveLength(3));
    screen.getByRole("button", { name: `Always keep ${home}\\Games2` }).focus();
    await user.keyboard("{Enter}");
    const row = document.querySelectorAll(".explorer-row")[1];
    await waitFor(() => expect(row).toHaveClass("kept"));
    expect(document.activeElement).toBe(row.querySelector(".explorer-kept-tag"));
    expect(document.activeElement).toHaveTextContent("Kept");
  });

  const unshownLine =
    "Some names in this folder cannot be shown exactly, so they are not listed; their bytes count in this folder's size.";
  test.each([
    ["left out beside rows", { entries, unshownNames: true }, [unshownLine], 3, false],
    ["left out and nothing else", { entries: [], unshownNames: true }, [unshownLine], 0, false],
    ["nothing left out", { entries: [] }, [], 0, true],
  ])("a listing that left out names says so once (%s)", async (_, answer, lines, rows, empty) => {
    host({ explore_path: { path: home, isRoot: true, fromCache: false, ...answer } });
    renderMain();
    await openExplorer();
    await waitFor(() => expect(document.querySelector(".explorer-working")).toBeNull());
    expect([...document.querySelectorAll(".explorer-unshown")].map((e) => e.textContent)).toEqual(lines);
    expect(document.querySelectorAll(".explorer-row")).toHaveLength(rows);
    expect(screen.queryByText("This folder is empty.") !== null).toBe(empty);
  });
});
