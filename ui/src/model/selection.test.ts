import { describe, expect, test } from "vitest";
import {
  cleanButtonLabel,
  filterChips,
  goalFigures,
  goalRows,
  preselect,
  restorePointsSuffix,
  scopeNote,
  selectGroup,
  setPaths,
  togglePath,
} from "./selection";
import { busyHome, file, hardLinkedProjects, duplicateSet, item, scanResults, sub } from "../test/scanFixture";
import { formatBytes } from "../lib/format";

describe("pre-selection after a scan", () => {
  const selected = preselect(busyHome());

  test.each([
    ["a free cache", "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache", true],
    ["a costly cache", "C:\\Users\\ana\\.gradle\\caches\\modules-2", false],
    ["a confirmed leftover", "C:\\Users\\ana\\AppData\\Roaming\\OldEditor", true],
    ["a leftover under review", "C:\\Users\\ana\\AppData\\Local\\OldEditorHelper", false],
    ["a large file", "C:\\Users\\ana\\Videos\\holiday.mkv", false],
    ["the hidden Recycle Bin, though free", "recyclebin://all", false],
  ])("%s: %s", (_, path, on) => {
    expect(selected.has(path)).toBe(on);
  });

  test("restore points are never pre-selected", () => {
    const results = scanResults({ snapshotsSupported: true, snapshots: [{ id: "{s}", name: "x", date: "", size: 0 }] });
    expect(preselect(results).size).toBe(0);
  });

  test("nothing in Find what is hogging is ticked, not even a free item there", () => {
    const results = scanResults({
      items: {
        dockerData: [item("Unused Docker Images", "docker://images", "free", [sub("docker://images", 774 * 2 ** 20)])],
        buildArtifacts: [item("dist", "C:\\p\\dist", "free", [sub("C:\\p\\dist", 10)])],
        systemJunk: [item("User Temp", "C:\\t", "free", [sub("C:\\t\\a", 10)])],
      },
    });
    expect([...preselect(results)]).toEqual(["C:\\t\\a"]);
    expect(goalFigures("clutter", results, preselect(results)).confirmedGroups).toEqual([]);
  });
});

describe("selection operations", () => {
  test("toggling adds and removes one path", () => {
    const once = togglePath(new Set(), "a");
    expect([...once]).toEqual(["a"]);
    expect([...togglePath(once, "a")]).toEqual([]);
  });

  test("setting paths on and off", () => {
    expect([...setPaths(new Set(["a"]), ["b", "c"], true)]).toEqual(["a", "b", "c"]);
    expect([...setPaths(new Set(["a", "b"]), ["b", "x"], false)]).toEqual(["a"]);
  });

  test("a partly selected group is completed, then a full one is emptied", () => {
    const results = busyHome();
    const some = new Set(["C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache"]);
    const all = selectGroup(some, "developer", results);
    expect(all.has("C:\\Users\\ana\\.gradle\\caches\\modules-2")).toBe(true);
    expect(
      filterChips("cleanup", goalRows("cleanup", results), results, all).find((c) => c.key === "developer")
        ?.selectState,
    ).toBe("all");
    expect(selectGroup(all, "developer", results).size).toBe(0);
  });
});

describe("a goal's rows", () => {
  test("largest first across groups, numbered in that order, hidden groups left out", () => {
    const rows = goalRows("cleanup", busyHome());
    expect(rows.map((r) => [r.id, r.name])).toEqual([
      [0, "Gradle Caches"],
      [1, "npm Cache"],
      [2, "User Temp"],
      [3, "Chrome Cache"],
      [4, "Pip Cache"],
      [5, "Crash Dumps"],
    ]);
  });

  test("large and old files, duplicates and their paths", () => {
    const results = scanResults({
      largeFiles: [file("C:\\big.iso", 300)],
      oldFiles: [file("C:\\old.zip", 100)],
      items: { duplicates: [duplicateSet("d — 2 copies", "C:\\d1", [sub("C:\\d1", 400), sub("C:\\d2", 400)])] },
    });
    const rows = goalRows("clutter", results);
    expect(rows.map((r) => [r.kind, r.name, r.paths])).toEqual([
      ["category", "d — 2 copies", ["C:\\d2"]],
      ["file", "big.iso", ["C:\\big.iso"]],
      ["file", "old.zip", ["C:\\old.zip"]],
    ]);
  });

  test("no results, no rows", () => {
    expect(goalRows("cleanup", null)).toEqual([]);
  });
});

describe("filter chips", () => {
  test("count-only groups and empty totals show items; selection states", () => {
    const results = busyHome();
    const chips = filterChips("applications", goalRows("applications", results), results, preselect(results));
    expect(chips.map((c) => [c.key, c.amount, c.selectState])).toEqual([
      ["leftovers", "720 MB", "some"],
      ["startupItems", "1 item", "none"],
    ]);
    const largeChip = filterChips("clutter", goalRows("clutter", results), results, new Set());
    expect(largeChip.find((c) => c.key === "largeFiles")?.canSelectAll).toBe(false);
  });
});

describe("the footer's figures", () => {
  test("selected total, scope and what lies elsewhere", () => {
    const results = busyHome();
    const selection = preselect(results);
    const cleanup = goalFigures("cleanup", results, selection);
    expect(cleanup.confirmedGroups).toEqual(["system", "developer", "aiApps", "apps"]);
    expect(cleanup.selectedElsewhere).toBe(true);
    expect(cleanup.restorePoints).toBe(0);
    // A Recycle Bin path selected by hand still counts nowhere while its group is hidden.
    const withBin = goalFigures("cleanup", results, new Set([...selection, "recyclebin://all"]));
    expect(withBin.selectedTotal).toBe(cleanup.selectedTotal);
  });

  test("restore points of the goal are counted", () => {
    const results = scanResults({
      snapshotsSupported: true,
      snapshots: [
        { id: "{a}", name: "a", date: "", size: 0 },
        { id: "{b}", name: "b", date: "", size: 0 },
      ],
    });
    const figures = goalFigures("clutter", results, new Set(["snapshot://{a}", "snapshot://{b}"]));
    expect(figures).toMatchObject({ selectedTotal: 0, restorePoints: 2, confirmedGroups: ["snapshots"] });
  });

  test("a startup entry of 0 bytes, ticked alone, counts as a selection to clean", () => {
    const results = busyHome();
    const figures = goalFigures("applications", results, new Set(["startup-reg://Run/Updater"]));
    expect(figures).toMatchObject({ selectedTotal: 0, restorePoints: 0, confirmedGroups: ["startupItems"] });
    expect(goalFigures("applications", results, new Set()).confirmedGroups).toEqual([]);
  });

  test.each([
    [1024 ** 3, 0, "Clean 1 GB"],
    [0, 1, "Clean 1 Restore Point"],
    [0, 3, "Clean 3 Restore Points"],
    [0, 0, "Clean Selected"],
  ])("the Clean button for %s bytes and %s restore points reads %s", (total, k, label) => {
    expect(cleanButtonLabel(total, k)).toBe(label);
  });

  test.each([
    [0, "", ""],
    [1, " + 1 restore point", "across 1 category"],
    [2, " + 2 restore points", "across 2 categories"],
  ])("%s of a kind", (n, suffix, note) => {
    expect(restorePointsSuffix(n)).toBe(suffix);
    expect(scopeNote(n)).toBe(note);
  });
});

describe("bytes that several rows share", () => {
  const MB = 1024 * 1024;
  const dev = "C:\\Users\\ana\\Development";
  const store = "C:\\Users\\ana\\AppData\\Local\\pnpm\\store";
  const one = `${dev}\\one\\node_modules`;
  const two = `${dev}\\two\\node_modules`;
  const venv = `${dev}\\two\\.venv`;

  // The store lies in another goal: a clean of this one never frees what the projects share with it.
  test.each([
    ["nothing", "clutter", [], 0],
    ["one project's folder", "clutter", [one], 0],
    ["both projects' folders", "clutter", [one, two], 2 * MB],
    ["both and the second's own", "clutter", [venv, one, two], 5 * MB],
    ["the second's own", "clutter", [venv], 3 * MB],
    ["the store and both, the store in another goal", "clutter", [store, one, two], 2 * MB],
    ["the store alone", "cleanup", [store], 0],
  ] as const)("%s: the %s total", (_, goal, picks, total) => {
    expect(goalFigures(goal, hardLinkedProjects(), new Set(picks)).selectedTotal).toBe(total);
  });

  test("each row names what it shares, with whom, and when it is freed; rows go by what they show", () => {
    const rows = goalRows("clutter", hardLinkedProjects());
    expect(rows.map((row) => [row.name, row.size, row.kind === "category" ? row.sharedNotes : []])).toEqual([
      [
        "two",
        3 * MB,
        [
          `${formatBytes(MB)} shared with pnpm Store and one, freed only when all 3 are cleaned`,
          `${formatBytes(2 * MB)} shared with one, freed only when both are cleaned`,
        ],
      ],
      [
        "one",
        0,
        [
          `${formatBytes(MB)} shared with pnpm Store and two, freed only when all 3 are cleaned`,
          `${formatBytes(2 * MB)} shared with two, freed only when both are cleaned`,
        ],
      ],
    ]);
  });
});
