import { describe, expect, test } from "vitest";
import { isKept, isRowKept, keepPath, keepPaths, unkeepPath } from "./keepList";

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
  test("a row that keeps what it lists leaves its parent unkept and what else it holds offered", () => {
    const row = { path: local, paths: [local + "OldApp", local + "GoneTool"] };
    const change = keepPaths([], new Set([local + "OldApp\\x", local + "Temp\\y"]), row.paths)!;
    expect(isKept(change.keepPaths, local + "Temp")).toBe(false);
    expect([...change.selection]).toEqual([local + "Temp\\y"]);
    expect(isRowKept(change.keepPaths, row)).toBe(true);
    expect(isRowKept([local + "OldApp"], row)).toBe(false);
    expect(keepPaths(change.keepPaths, new Set(), row.paths)).toBeNull();
  });

  test("a row whose folder is kept counts as kept, and so does one whose every item is", () => {
    const row = { path: local + "npm-cache", paths: [local + "npm-cache\\_cacache"] };
    expect(isRowKept([local + "npm-cache"], row)).toBe(true);
    expect(isRowKept(row.paths, row)).toBe(true);
    expect(isRowKept([local + "npm-cache\\_npx"], row)).toBe(false);
  });
});
