import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, test, vi } from "vitest";
import { formatAge, formatBytes } from "../lib/format";
import { reclaimLabels, type GoalKey, type GroupKey } from "../model/groups";
import { isRowKept, resultsLessKept } from "../model/keepList";
import type { ScanResults } from "../model/records";
import { filterChips, goalRows } from "../model/selection";
import { file, hardLinkedProjects, duplicateSet, item, scanResults, sub } from "../test/scanFixture";
import { ResultsList } from "./ResultsList";

const MB = 1024 * 1024;

function renderList(
  results: ScanResults,
  goal: GoalKey,
  selected: string[] = [],
  extra: { query?: string; filters?: GroupKey[]; keepList?: string[] } = {},
) {
  const rows = goalRows(goal, results);
  const selection = new Set(selected);
  const keepList = extra.keepList ?? [];
  const calls = {
    onTogglePath: vi.fn(),
    onToggleRows: vi.fn(),
    onKeep: vi.fn(),
    onSelectGroup: vi.fn(),
    onToggleFilter: vi.fn(),
    onQuery: vi.fn(),
  };
  render(
    <ResultsList
      rows={rows}
      chips={filterChips(goal, rows, resultsLessKept(results, keepList), selection, (row) => isRowKept(keepList, row))}
      activeFilters={new Set(extra.filters ?? [])}
      query={extra.query ?? ""}
      selectedPaths={selection}
      keepList={keepList}
      rowFunctions={{ formatBytes, formatAge, reclaimLabels, isWindows: true }}
      emptyAction={<button type="button">Explore Disk for other space hogs</button>}
      {...calls}
    />,
  );
  return calls;
}

const cleanup = scanResults({
  items: {
    developerJunk: [
      item("npm Cache", "C:\\npm", "free", [sub("C:\\npm\\a", 3 * MB), sub("C:\\npm\\b", MB)]),
      {
        ...item("Docker Disk", "docker://builder", "reportOnly", [sub("docker://builder", 50 * MB)]),
        explanation: "Prune it with docker.",
      },
    ],
  },
});

describe("a category row", () => {
  test.each([
    ["nothing ticked", [], false, false],
    ["one of two ticked", ["C:\\npm\\a"], false, true],
    ["both ticked", ["C:\\npm\\a", "C:\\npm\\b"], true, false],
  ])("%s: its box", (_, selected, checked, partial) => {
    renderList(cleanup, "cleanup", selected);
    const box = screen.getByRole("checkbox", { name: "npm Cache" }) as HTMLInputElement;
    expect(box.checked).toBe(checked);
    expect(box.indeterminate).toBe(partial);
  });

  test("its box ticks all its paths unless all are ticked; a sub-row ticks one", async () => {
    const user = userEvent.setup();
    const calls = renderList(cleanup, "cleanup", ["C:\\npm\\a"]);
    await user.click(screen.getByRole("checkbox", { name: "npm Cache" }));
    expect(calls.onToggleRows).toHaveBeenCalledWith(["C:\\npm\\a", "C:\\npm\\b"], true);
    // Sub-rows of many items share names ("Cache", "dist"): each box names the folder it lies in.
    await user.click(screen.getByRole("checkbox", { name: "b in C:\\npm" }));
    expect(calls.onTogglePath).toHaveBeenCalledWith("C:\\npm\\b");
  });

  test("Keep on a tool's own folder keeps that folder, and the row stays", async () => {
    const user = userEvent.setup();
    const calls = renderList(cleanup, "cleanup");
    const keep = screen.getByRole("button", { name: "Always keep npm Cache" });
    expect(keep).toHaveAttribute("title", "Never touch this — excluded from all future scans");
    await user.click(keep);
    expect(calls.onKeep).toHaveBeenCalledWith({ paths: ["C:\\npm"], wholeFolder: true }, "npm Cache");
    expect(screen.getByText("npm Cache")).toBeInTheDocument();
  });

  test("a kept row says so, cannot be ticked, and offers no Keep", () => {
    renderList(cleanup, "cleanup", ["C:\\npm\\a"], { keepList: ["C:\\npm\\a", "c:/NPM/b"] });
    const box = screen.getByRole("checkbox", { name: "npm Cache" }) as HTMLInputElement;
    expect([box.checked, box.indeterminate, box.disabled]).toEqual([false, false, true]);
    for (const name of ["a", "b"]) {
      const subBox = screen.getByRole("checkbox", { name: `${name} in C:\\npm` }) as HTMLInputElement;
      expect([subBox.checked, subBox.disabled]).toEqual([false, true]);
    }
    expect(screen.queryByRole("button", { name: "Always keep npm Cache" })).toBeNull();
    expect(screen.getByText("Kept")).toHaveAttribute("title", "On your Keep List: Kelpa never offers or removes it");
  });

  test("a row with one sub-item kept ticks only the rest", async () => {
    const user = userEvent.setup();
    const calls = renderList(cleanup, "cleanup", [], { keepList: ["C:\\npm\\a"] });
    await user.click(screen.getByRole("checkbox", { name: "npm Cache" }));
    expect(calls.onToggleRows).toHaveBeenCalledWith(["C:\\npm\\b"], true);
    expect((screen.getByRole("checkbox", { name: "a in C:\\npm" }) as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByRole("button", { name: "Always keep npm Cache" })).toBeInTheDocument();
  });

  test("an info-only item has no box and no Keep, but its badge, explanation and Check", () => {
    renderList(cleanup, "cleanup");
    expect(screen.queryByRole("checkbox", { name: "Docker Disk" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Always keep Docker Disk" })).toBeNull();
    const badge = screen.getByText("Info only");
    expect(badge).toHaveClass("confidence-badge", "reclaim-reportOnly");
    expect(badge).toHaveAttribute("title", "Kelpa will not delete this. The explanation says how to shrink it.");
    expect(screen.getByText("Prune it with docker.")).toHaveClass("list-item-explanation");
    expect(screen.getByRole("button", { name: "Copy command to check the size of Docker Disk" })).toBeInTheDocument();
  });

  test("a row whose files other rows hold too says so under its explanation", () => {
    renderList(hardLinkedProjects(), "clutter");
    const row = screen.getByRole("checkbox", { name: "one" }).closest(".list-item-group") as HTMLElement;
    expect(within(row).getByText(/shared with two, freed only when both are cleaned$/)).toHaveClass("list-item-shared");
  });
});

describe("duplicates, leftovers and files", () => {
  const clutter = scanResults({
    items: {
      duplicates: [
        duplicateSet("m.gguf — 2 copies", "C:\\d1", [
          sub("C:\\d1", 4 * MB, "Downloads"),
          sub("C:\\d2", 4 * MB, "Ollama"),
        ]),
      ],
    },
    largeFiles: [{ ...file("C:\\v.mkv", 900 * MB), mtime: Date.now() / 1000 - 3 * 86400 }],
  });

  test("a duplicate row ticks every copy but the first, and shows every copy with its source", async () => {
    const user = userEvent.setup();
    const calls = renderList(clutter, "clutter");
    await user.click(screen.getByRole("checkbox", { name: "m.gguf — 2 copies" }));
    expect(calls.onToggleRows).toHaveBeenCalledWith(["C:\\d2"], true);
    expect(screen.getByText("Downloads")).toHaveClass("confidence-badge", "location");
    expect(screen.getByRole("checkbox", { name: "d1 in C:" })).toBeInTheDocument();
  });

  test("both copies ticked leave the row all ticked", () => {
    renderList(clutter, "clutter", ["C:\\d1", "C:\\d2"]);
    expect(screen.getByRole("checkbox", { name: "m.gguf — 2 copies" })).toBeChecked();
  });

  test("a file row: its age, no Keep; its chip cannot select all; the own-files note", () => {
    renderList(clutter, "clutter");
    const row = screen.getByText("v.mkv").closest(".list-item-card") as HTMLElement;
    expect(within(row).getByText("3 days old")).toBeInTheDocument();
    expect(within(row).queryByText("Keep")).toBeNull();
    expect(screen.queryByRole("button", { name: "Select all Large & Old Files" })).toBeNull();
    expect(screen.getByText(/^These are your own files/)).toBeInTheDocument();
  });

  test("a file kept elsewhere (Explore Disk) shows Kept, cannot be ticked, and its chip counts it as kept", () => {
    renderList(clutter, "clutter", ["C:\\v.mkv"], { keepList: ["c:\\V.mkv"] });
    const box = screen.getByRole("checkbox", { name: "v.mkv" }) as HTMLInputElement;
    expect([box.checked, box.disabled]).toEqual([false, true]);
    const row = box.closest(".list-item-card") as HTMLElement;
    expect(row).toHaveClass("kept");
    expect(within(row).getByText("Kept")).toHaveAttribute(
      "title",
      "On your Keep List: Kelpa never offers or removes it",
    );
    const group = screen.getByRole("group", { name: "Filter by type" });
    expect(within(group).getByRole("button", { name: "Large & Old Files · 1 kept" })).toBeInTheDocument();
    expect(within(group).getByRole("button", { name: "Duplicate Files · 4 MB" })).toBeInTheDocument();
  });

  test("a file row shows its name on one line and its folder under it, the whole path in the tooltip", () => {
    const long = "C:\\Users\\ana\\Downloads\\Ubuntu-22.04-desktop-amd64.iso";
    renderList({ ...clutter, largeFiles: { size: MB, items: [file(long, MB)] } }, "clutter");
    const row = screen.getByRole("checkbox", { name: "Ubuntu-22.04-desktop-amd64.iso" }).closest(".list-item-card")!;
    expect(row.querySelector(".list-item-title")).toHaveClass("middle-ellipsis");
    const folder = row.querySelector(".list-item-path")!;
    expect([folder.textContent, folder.getAttribute("title")]).toEqual(["C:\\Users\\ana\\Downloads", long]);
  });

  test("a row's box is described by the row's whole path, however short the line shows it", () => {
    const long = "C:\\Users\\ana\\Downloads\\Ubuntu-22.04-desktop-amd64.iso";
    renderList({ ...clutter, largeFiles: { size: MB, items: [file(long, MB)] } }, "clutter");
    expect(screen.getByRole("checkbox", { name: "m.gguf — 2 copies" })).toHaveAccessibleDescription("C:\\d1");
    expect(screen.getByRole("checkbox", { name: "Ubuntu-22.04-desktop-amd64.iso" })).toHaveAccessibleDescription(long);
  });

  test("a leftover under review carries its word as a badge", () => {
    const results = scanResults({
      items: { appLeftovers: [item("OldApp", "C:\\o", "judgment", [sub("C:\\o", MB, "review")])] },
    });
    renderList(results, "applications");
    expect(screen.getAllByText("review").find((el) => el.classList.contains("confidence-badge"))).toHaveClass("review");
    expect(screen.getByText(/^Leftover files from uninstalled apps/)).toBeInTheDocument();
  });
});

describe("chips, search and Select All", () => {
  test("a chip's mark selects its group, and so does a right-click; its label filters", async () => {
    const user = userEvent.setup();
    const calls = renderList(cleanup, "cleanup", ["C:\\npm\\a", "C:\\npm\\b", "docker://builder"]);
    const group = screen.getByRole("group", { name: "Filter by type" });
    await user.click(within(group).getByRole("button", { name: "Deselect all Developer & IDEs" }));
    fireEvent.contextMenu(within(group).getByRole("button", { name: /^Developer & IDEs · / }));
    expect(calls.onSelectGroup.mock.calls).toEqual([["developer"], ["developer"]]);
    await user.click(within(group).getByRole("button", { name: "Developer & IDEs · 54 MB" }));
    expect(calls.onToggleFilter).toHaveBeenCalledWith("developer");
  });

  test("Select All reads Deselect All once everything visible is selected", async () => {
    const user = userEvent.setup();
    const calls = renderList(cleanup, "cleanup", ["C:\\npm\\a", "C:\\npm\\b", "docker://builder"]);
    await user.click(screen.getByRole("button", { name: "Deselect All" }));
    expect(calls.onToggleRows).toHaveBeenCalledWith(["docker://builder", "C:\\npm\\a", "C:\\npm\\b"], false);
  });

  test("a search that hides every row keeps the chips and the toolbar", async () => {
    const user = userEvent.setup();
    const calls = renderList(cleanup, "cleanup", [], { query: "nothing like this" });
    expect(screen.getByText("0 items")).toBeInTheDocument();
    expect(screen.getByText("No matches.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Select All" })).toBeNull();
    await user.type(screen.getByRole("searchbox", { name: "Filter by name or path" }), "x");
    expect(calls.onQuery).toHaveBeenCalledWith("nothing like thisx");
  });

  test("a goal without rows shows only its empty state", () => {
    renderList(scanResults(), "applications");
    expect(screen.getByText("Nothing to clean here")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Explore Disk for other space hogs" })).toBeInTheDocument();
    expect(screen.queryByRole("group", { name: "Filter by type" })).toBeNull();
    expect(screen.queryByRole("searchbox")).toBeNull();
  });
});

describe("the Check button", () => {
  test("copies the command; each click has its own 2 s, the first to end restores the label", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const writeText = vi.fn().mockResolvedValue(undefined);
      Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
      renderList(cleanup, "cleanup");
      const check = screen.getByRole("button", { name: "Copy command to check the size of npm Cache" });
      await act(async () => fireEvent.click(check));
      expect(writeText).toHaveBeenCalledWith(check.getAttribute("title"));
      expect(check.getAttribute("title")).toContain("$p = 'C:\\npm';");
      expect(check).toHaveTextContent("Copied");
      await act(async () => void vi.advanceTimersByTime(1000));
      await act(async () => fireEvent.click(check));
      await act(async () => void vi.advanceTimersByTime(1000));
      expect(check).toHaveTextContent("Check");
    } finally {
      vi.useRealTimers();
    }
  });

  test("a refused clipboard says so and leaves the command in the tooltip", async () => {
    Object.defineProperty(navigator, "clipboard", {
      value: { writeText: vi.fn().mockRejectedValue(new Error("denied")) },
      configurable: true,
    });
    renderList(cleanup, "cleanup");
    const check = screen.getByRole("button", { name: "Copy command to check the size of npm Cache" });
    await act(async () => fireEvent.click(check));
    expect(check).toHaveTextContent("Copy failed, see tooltip");
  });
});
