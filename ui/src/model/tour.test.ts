import { describe, expect, it } from "vitest";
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
