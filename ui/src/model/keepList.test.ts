import { describe, expect, test } from "vitest";
import { isKept, isRowKept, keepPath, keepPaths, rowKeepPaths, unkeepPath } from "./keepList";

describe("what the Keep List covers", () => {
  const list = ["C:\\Users\\me\\Games", "D:/media"];
  test.each([
    ["the entry itself", "C:\\Users\\me\\Games", true],
    ["a path under it", "C:\\Users\\me\\Games\\save", true],
    ["a path under it with the other separator", "C:\\Users\\me\\Games/save", true],
    ["a sibling that shares its beginning", "C:\\Users\\me\\Games2", false],
    ["the same path in other capitals", "c:\\users\\me\\games", true],
    ["a path under it, other capitals, a trailing separator", "C:\\USERS\\me\\games\\Save\\", true],
    ["a forward-slash entry", "D:/media/film.mkv", true],
    ["a parent of an entry", "C:\\Users\\me", false],
  ])("%s", (_, path, kept) => {
    expect(isKept(list, path)).toBe(kept);
  });
});

describe("keeping and unkeeping", () => {
  const ticked = new Set(["C:\\cache\\a", "C:\\cache/b", "C:\\cache2\\c", "C:\\other"]);

  test("keeping unticks every ticked path under it, whichever separator or case, and nothing else", () => {
    const change = keepPath([], ticked, "C:\\Cache\\")!;
    expect(change.keepPaths).toEqual(["C:\\Cache\\"]);
    expect([...change.selection]).toEqual(["C:\\cache2\\c", "C:\\other"]);
  });

  test.each([
    ["an empty path", ["C:\\x"], ""],
    ["a path already kept", ["C:\\cache"], "C:\\cache"],
  ])("%s changes nothing", (_, list, path) => {
    expect(keepPath(list, ticked, path)).toBeNull();
  });

  test("paths differing only in case are two entries; removing one leaves the other", () => {
    const both = keepPath(["C:\\Cache"], new Set(), "C:\\cache")!.keepPaths;
    expect(both).toEqual(["C:\\Cache", "C:\\cache"]);
    expect(unkeepPath(both, "C:\\cache")).toEqual(["C:\\Cache"]);
  });
});

describe("keeping a result row", () => {
  const local = "C:\\Users\\ana\\AppData\\Local\\";
  test.each([
    [
      "a row found inside a parent keeps its findings, never the parent",
      { path: local, paths: [local + "OldApp", local + "GoneTool"] },
      [local + "OldApp", local + "GoneTool"],
    ],
    [
      "a row whose folder is its finding keeps that folder",
      { path: local + "npm-cache", paths: [local + "npm-cache"] },
    ],
    ["a row with nothing offered keeps its own path", { path: local + "npm-cache", paths: [] }, [local + "npm-cache"]],
    ["a target by its name", { path: "recyclebin://all", paths: ["recyclebin://all"] }],
  ])("%s", (_, row, expected?: string[]) => {
    expect(rowKeepPaths(row)).toEqual(expected ?? row.paths);
  });

  test("the parent stays unkept and what else it holds stays offered", () => {
    const row = { path: local, paths: [local + "OldApp", local + "GoneTool"] };
    const change = keepPaths([], new Set([local + "OldApp\\x", local + "Temp\\y"]), rowKeepPaths(row))!;
    expect(isKept(change.keepPaths, local + "Temp")).toBe(false);
    expect([...change.selection]).toEqual([local + "Temp\\y"]);
    expect(isRowKept(change.keepPaths, row)).toBe(true);
    expect(isRowKept([local + "OldApp"], row)).toBe(false);
    expect(keepPaths(change.keepPaths, new Set(), rowKeepPaths(row))).toBeNull();
  });
});
