import { describe, expect, it } from "vitest";
import { cleanConfirmation } from "./clean";
import { goalByKey, groupByKey } from "./groups";
import { itemSourceKeys, type ItemSourceKey } from "../model/records";
import { file, item, scanResults, sub } from "../test/scanFixture";
import { placeTourCard, tourSteps } from "./tour";

describe("tourSteps", () => {
  it("walks nine steps with the explorer, eight without", () => {
    const steps = tourSteps(true);
    expect(steps.map((s) => s.target ?? null)).toEqual([
      null,
      "scan",
      "storage",
      "goal-cleanup",
      "goal-applications",
      "goal-clutter",
      "explorer",
      null,
      "settings",
    ]);
    expect(steps[7].list).toHaveLength(4);
    expect(steps[7].body).toEqual([]);
    expect(tourSteps(false).map((s) => s.title)).not.toContain("Explore Disk");
  });
});

describe("the hogging step", () => {
  it("says of every group what the review says once all of it is ticked", () => {
    const sources = goalByKey("clutter")!.groups.flatMap((key) => groupByKey(key)!.sources);
    const lists = sources
      .filter((key): key is ItemSourceKey => (itemSourceKeys as readonly string[]).includes(key))
      // A duplicate set keeps its first copy: the tick goes on the second.
      .map((key) => [
        key,
        [item(key, `C:\\x\\${key}`, "judgment", [sub(`C:\\x\\${key}\\b`, 1000), sub(`C:\\x\\${key}\\a`, 1000)])],
      ]);
    const results = scanResults({
      items: Object.fromEntries(lists),
      largeFiles: [file("C:\\x\\big.iso", 1000)],
      oldFiles: [file("C:\\x\\old.zip", 1000)],
      snapshots: [{ id: "{1}", name: "Restore point", date: "", size: 0 }],
      snapshotsSupported: true,
    });
    const all = new Set([
      ...lists.map(([key]) => `C:\\x\\${key as string}\\a`),
      "C:\\x\\big.iso",
      "C:\\x\\old.zip",
      "snapshot://{1}",
    ]);
    const { modes } = cleanConfirmation("clutter", results, all);
    expect(modes.forGood).toContain("Idle Projects");
    const step = tourSteps(true).find((s) => s.target === "goal-clutter")!;
    // The tour names the groups in the goal's order, the review in the order of all groups.
    const named = (line: string, lead: string) => line.slice(lead.length, -1).split(", ").sort();
    expect(named(step.body[1], "To the Recycle Bin, where you can restore them: ")).toEqual([...modes.toBin].sort());
    expect(named(step.body[2], "Deleted for good: ")).toEqual([...modes.forGood].sort());
  });
});

describe("placeTourCard", () => {
  const card = { width: 340, height: 200 };
  it.each([
    ["right of a sidebar item", { left: 10, top: 100, width: 200, height: 40 }, 800, 600, { left: 224, top: 20 }],
    ["below a wide header block", { left: 300, top: 20, width: 480, height: 60 }, 800, 600, { left: 370, top: 94 }],
    [
      "above an anchor near the bottom",
      { left: 300, top: 500, width: 480, height: 60 },
      800,
      600,
      { left: 370, top: 286 },
    ],
    ["centred without an anchor", null, 800, 600, { left: 230, top: 200 }],
    [
      "pushed down when the room above is too small",
      { left: 0, top: 150, width: 800, height: 300 },
      800,
      600,
      { left: 230, top: 12 },
    ],
    ["the lower bound wins in a tiny window", null, 300, 150, { left: 12, top: 12 }],
  ])("%s", (_what, anchor, w, h, expected) => {
    expect(placeTourCard(anchor, card.width, card.height, w, h)).toEqual(expected);
  });
});
