import { describe, expect, test } from "vitest";
import { mainReducer, restoredMainState, type MainAction, type MainState } from "./mainState";
import type { GoalKey, GroupKey } from "../model/groups";
import { busyHome } from "../test/scanFixture";

const crashDumps = "C:\\Users\\ana\\AppData\\Local\\CrashDumps";

function state(changes: Partial<MainState> = {}): MainState {
  return { ...restoredMainState(), results: busyHome(), ...changes };
}

describe("the main view's actions", () => {
  test.each<[string, GroupKey, GoalKey, GroupKey | null, GroupKey, GroupKey[]]>([
    ["a group of the goal stays current", "developer", "cleanup", null, "developer", []],
    ["another goal starts at its first shown group", "developer", "applications", null, "leftovers", []],
    ["a card's group becomes current and the filter", "system", "clutter", "duplicates", "duplicates", ["duplicates"]],
  ])("opening a goal: %s", (_, current, goal, group, expected, filter) => {
    const next = mainReducer(state({ group: current, view: "dashboard" }), { type: "goalOpened", goal, group });
    expect([next.view, next.goal, next.group, [...next.groupFilter]]).toEqual(["results", goal, expected, filter]);
  });

  test("a finished scan lands in the remembered goal once, else on the dashboard at System", () => {
    const targeted = state({ goalTarget: { goal: "applications", groupKey: null }, group: "developer" });
    const landed = mainReducer(targeted, { type: "scanFinished", results: busyHome() });
    expect([landed.view, landed.goal, landed.group, landed.goalTarget]).toEqual([
      "results",
      "applications",
      "leftovers",
      null,
    ]);
    expect(landed.selection.has(crashDumps + "\\app.dmp")).toBe(true);
    const plain = mainReducer(state({ group: "developer" }), { type: "scanFinished", results: busyHome() });
    expect([plain.view, plain.group]).toEqual(["dashboard", "system"]);
  });

  test("keeping a path drops what it covers from the selection; keeping it again changes nothing", () => {
    const kept = mainReducer(state({ selection: new Set([crashDumps + "\\app.dmp", "C:\\other"]) }), {
      type: "pathsKept",
      paths: [crashDumps],
    });
    expect([kept.settings.keepPaths, [...kept.selection]]).toEqual([[crashDumps], ["C:\\other"]]);
    expect(mainReducer(kept, { type: "pathsKept", paths: [crashDumps] })).toBe(kept);
  });

  test.each<[string, MainAction]>([
    ["ticking it", { type: "pathToggled", path: crashDumps + "\\app.dmp" }],
    ["ticking its row", { type: "pathsSet", paths: [crashDumps + "\\app.dmp", "C:\\other"], on: true }],
    ["selecting its whole group", { type: "groupSelected", group: "system" }],
  ])("a kept path cannot be ticked again by %s", (_, action) => {
    const kept = mainReducer(state(), { type: "pathsKept", paths: [crashDumps] });
    const next = mainReducer(kept, action);
    expect([...next.selection].filter((path) => path.startsWith(crashDumps))).toEqual([]);
  });

  test("each notice is told apart from the last; only an error becomes the last error", () => {
    const info = mainReducer(state(), { type: "noticeShown", kind: "info", text: "Saved" });
    const error = mainReducer(info, { type: "noticeShown", kind: "error", text: "Saved" });
    expect([info.notice?.serial, info.lastError, error.notice?.serial, error.lastError]).toEqual([1, "", 2, "Saved"]);
  });
});
