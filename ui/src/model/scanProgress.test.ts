import { describe, expect, test } from "vitest";
import { initialScanProgress, stepDisplay, withProgress, withStatus } from "./scanProgress";

describe("scan progress from the host's events", () => {
  test("a step text moves the counter forward and never back", () => {
    let state = withStatus(initialScanProgress, "Scanning Developer Junk...");
    expect(state).toMatchObject({ stepIndex: 2, statusText: "Scanning Developer Junk..." });
    state = withStatus(state, "Scanning System Junk...");
    expect(state).toMatchObject({ stepIndex: 2, statusText: "Scanning System Junk..." });
  });

  test("a text that is no step changes the headline only", () => {
    const state = withStatus({ ...initialScanProgress, stepIndex: 5 }, "Scanning system junk...");
    expect(state).toMatchObject({ stepIndex: 5, statusText: "Scanning system junk..." });
  });

  test("an empty path or a zero count keeps what was shown", () => {
    let state = withProgress(initialScanProgress, { path: "C:\\a", bytesScanned: 10 });
    state = withProgress(state, { path: "", bytesScanned: 0 });
    expect(state).toMatchObject({ currentPath: "C:\\a", bytesChecked: 10 });
  });
});

describe("the step line and the bar", () => {
  test.each([
    [0, false, { step: 1, steps: 23, percent: 0, fillPercent: 3 }],
    [2, false, { step: 3, steps: 23, percent: 9, fillPercent: 9 }],
    [22, false, { step: 23, steps: 23, percent: 96, fillPercent: 96 }],
    [23, false, { step: 23, steps: 23, percent: 96, fillPercent: 96 }],
    [23, true, { step: 24, steps: 24, percent: 96, fillPercent: 96 }],
    [0, true, { step: 1, steps: 24, percent: 0, fillPercent: 3 }],
  ])("step index %s with snapshots %s", (index, snapshots, expected) => {
    expect(stepDisplay(index, snapshots)).toEqual(expected);
  });
});
