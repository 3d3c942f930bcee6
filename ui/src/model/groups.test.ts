import { describe, expect, test } from "vitest";
import {
  allSources,
  categoryGroups,
  fullyTickedDuplicate,
  goalOfGroup,
  goals,
  groupAmountText,
  groupByKey,
  groupHasContent,
  groupSelection,
  isGroupVisible,
  reclaimLabels,
  scanStepTexts,
  sourceSelection,
} from "./groups";
import { busyHome, duplicateSet, item, scanResults, sub } from "../test/scanFixture";

const group = (key: string) => groupByKey(key)!;

describe("the group and goal tables", () => {
  test("19 groups in product order, each in exactly one goal", () => {
    expect(categoryGroups.map((g) => g.key)).toEqual([
      "system",
      "developer",
      "aiApps",
      "apps",
      "trash",
      "leftovers",
      "startupItems",
      "projects",
      "downloads",
      "vmImages",
      "orphanedCaches",
      "toolchains",
      "buildArtifacts",
      "gitRefs",
      "largeFiles",
      "agentHistory",
      "appleDevices",
      "duplicates",
      "snapshots",
    ]);
    for (const g of categoryGroups) {
      expect(goals.filter((goal) => goal.groups.includes(g.key))).toHaveLength(1);
    }
    expect(goals.map((g) => [g.key, g.label])).toEqual([
      ["cleanup", "Free up space now"],
      ["applications", "Clean up after apps"],
      ["clutter", "Find what is hogging"],
    ]);
  });

  test("the groups' sources cover every list of the scan once", () => {
    expect(allSources).toHaveLength(25);
    expect(new Set(allSources).size).toBe(25);
    expect(new Set(allSources)).toEqual(new Set(Object.keys(scanResults())));
  });

  test("24 step texts, the snapshot step last", () => {
    expect(scanStepTexts).toHaveLength(24);
    expect(scanStepTexts[0]).toBe("Scanning System Junk...");
    expect(scanStepTexts[23]).toBe("Checking local snapshots...");
  });

  test.each([
    ["leftovers", "applications"],
    ["snapshots", "clutter"],
    ["trash", "cleanup"],
    ["nonsense", undefined],
  ])("group %s belongs to goal %s", (key, goal) => {
    expect(goalOfGroup(key)?.key).toBe(goal);
  });

  test("free items carry no badge; the others name their cost", () => {
    expect(reclaimLabels.free).toBeNull();
    expect(reclaimLabels.costly?.badge).toBe("Rebuild cost");
    expect(reclaimLabels.judgment?.badge).toBe("Your call");
    expect(reclaimLabels.reportOnly?.badge).toBe("Info only");
  });
});

describe("visibility on Windows", () => {
  test.each([
    ["trash", busyHome(), false],
    ["appleDevices", busyHome(), false],
    ["system", null, true],
    ["snapshots", null, false],
    ["snapshots", scanResults({ snapshotsSupported: false }), false],
    ["snapshots", scanResults({ snapshotsSupported: true }), true],
    ["snapshots", scanResults({ snapshots: [{ id: "{1}", name: "Restore", date: "", size: 0 }] }), true],
  ])("%s is shown: %s", (key, results, shown) => {
    expect(isGroupVisible(group(key), results as never)).toBe(shown);
  });
});

describe("amounts", () => {
  test.each([
    [[item("A", "startup-reg://Run/A", "judgment", [])], "1 item"],
    [[item("A", "a", "judgment", []), item("B", "b", "judgment", []), item("C", "c", "judgment", [])], "3 items"],
  ])("startup items count items, not bytes", (items, text) => {
    const results = scanResults({ items: { startupItems: items } });
    expect(groupAmountText(group("startupItems"), results)).toBe(text);
    expect(groupHasContent(group("startupItems"), results)).toBe(true);
  });

  test("a group sums its sources; a missing source counts 0", () => {
    const results = busyHome();
    expect(groupAmountText(group("developer"), results)).toBe("8.5 GB");
    const partial = { ...results } as Record<string, unknown>;
    delete partial.ideJunk;
    expect(groupAmountText(group("developer"), partial as never)).toBe("8.5 GB");
    expect(groupHasContent(group("toolchains"), results)).toBe(false);
  });
});

describe("selection statistics", () => {
  const copies = duplicateSet("film.mkv — 3 copies", "C:\\a\\film.mkv", [sub("A", 10), sub("B", 20), sub("C", 30)]);
  const results = scanResults({ items: { duplicates: [copies] } });

  test("a duplicate set offers every copy but the first", () => {
    expect(groupSelection("duplicates", results, new Set()).paths).toEqual(["B", "C"]);
    expect(fullyTickedDuplicate(results, new Set(["B", "C"]))).toBeUndefined();
  });

  test("ticking the first copy too stops the clean and counts all three", () => {
    const selection = new Set(["A", "B", "C"]);
    expect(fullyTickedDuplicate(results, selection)).toBe(copies);
    expect(groupSelection("duplicates", results, selection).selected).toBe(60);
  });

  test("a key that is no group, or no results, is all zeros", () => {
    expect(groupSelection("nonsense", results, new Set(["A"]))).toEqual({
      total: 0,
      selected: 0,
      paths: [],
      picked: [],
    });
    expect(sourceSelection("systemJunk", null, new Set())).toEqual({ total: 0, selected: 0, paths: [], picked: [] });
  });

  test("restore points are selected by key and add no bytes", () => {
    const snaps = scanResults({
      snapshotsSupported: true,
      snapshots: [{ id: "{x}", name: "Before update", date: "", size: 500 }],
    });
    expect(sourceSelection("snapshots", snaps, new Set(["snapshot://{x}"]))).toEqual({
      total: 0,
      selected: 0,
      paths: ["snapshot://{x}"],
      picked: [],
    });
  });

  test("files are selected by their own path", () => {
    const files = busyHome();
    const stats = groupSelection("largeFiles", files, new Set(["C:\\Users\\ana\\Videos\\holiday.mkv"]));
    expect(stats.selected).toBe(6.5 * 1024 ** 3);
  });
});
