import { describe, expect, test } from "vitest";
import { barWidths, explorerCrumbs, parentFolder, picksWithin, withExploreEvent } from "./explorer";
import type { SubItem } from "./records";

const entry = (path: string, size: number): SubItem => ({ name: path, path, size, type: "file" });

describe("the explorer's folders", () => {
  test.each([
    ["D:\\Games", "D:\\"],
    ["C:\\Users\\me\\Documents\\Old", "C:\\Users\\me\\Documents"],
    ["C:\\Users\\ana\\AppData\\Local\\pip/cache", "C:\\Users\\ana\\AppData\\Local\\pip"],
    ["C:/Users", "C:\\"],
    ["/Users", "/"],
    ["/Users/me/Downloads", "/Users/me"],
  ])("Up from %s opens %s", (path, parent) => {
    expect(parentFolder(path)).toBe(parent);
  });

  test.each([
    [
      "C:\\Users\\me\\Downloads",
      [
        ["C:", "C:\\"],
        ["Users", "C:\\Users"],
        ["me", "C:\\Users\\me"],
        ["Downloads", "C:\\Users\\me\\Downloads"],
      ],
    ],
    ["D:\\", [["D:", "D:\\"]]],
    [
      "C:\\Local\\Google/Chrome",
      [
        ["C:", "C:\\"],
        ["Local", "C:\\Local"],
        ["Google", "C:\\Local\\Google"],
        ["Chrome", "C:\\Local\\Google\\Chrome"],
      ],
    ],
    [
      "/Users/me",
      [
        ["Users", "/Users"],
        ["me", "/Users/me"],
      ],
    ],
    ["", []],
  ])("the crumbs of %s", (path, crumbs) => {
    expect(explorerCrumbs(path).map((c) => [c.label, c.path])).toEqual(crumbs);
  });

  test("crumbs above the roots are not folders the explorer opens", () => {
    const roots = ["C:\\Users\\me", "D:\\"];
    const managed = (path: string) => explorerCrumbs(path, roots).map((c) => [c.label, c.managed]);
    expect(managed("C:\\Users\\me\\Downloads")).toEqual([
      ["C:", false],
      ["Users", false],
      ["me", true],
      ["Downloads", true],
    ]);
    expect(managed("d:\\Games")).toEqual([
      ["d:", true],
      ["Games", true],
    ]);
    expect(explorerCrumbs("C:\\Users\\me").every((c) => c.managed)).toBe(true);
  });

  test("bars are measured against the largest entry and never drawn under 2 %", () => {
    expect(barWidths([entry("a", 1000), entry("b", 100), entry("c", 0)])).toEqual([100, 10, 2]);
    expect(barWidths([entry("a", 0)])).toEqual([2]);
    expect(barWidths([])).toEqual([]);
  });

  test("a progress event without a path or bytes keeps the last ones, and the seconds", () => {
    const shown = { path: "C:\\a", bytes: 500, seconds: 3.5 };
    expect(withExploreEvent(shown, { path: "C:\\b", bytesScanned: 900 })).toEqual({
      path: "C:\\b",
      bytes: 900,
      seconds: 3.5,
    });
    expect(withExploreEvent(shown, { path: "", bytesScanned: 0 })).toEqual(shown);
    expect(withExploreEvent(shown, null)).toEqual(shown);
  });

  test("picks are kept only for rows of the new listing", () => {
    const picks = new Set(["C:\\a\\x", "C:\\b\\y"]);
    expect([...picksWithin(picks, [entry("C:\\a\\x", 1), entry("C:\\a\\z", 1)])]).toEqual(["C:\\a\\x"]);
    expect(picksWithin(picks, []).size).toBe(0);
  });
});
