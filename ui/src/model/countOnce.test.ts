import { describe, expect, test } from "vitest";
import { countedOnce, outermost, pathKey, sharesInOrder, withinAny } from "./countOnce";

describe("one byte counts once", () => {
  test.each([
    ["C:\\Users\\ana\\.gradle\\", "c:/users/ana/.gradle"],
    ["C:\\Users\\ana\\.conda/Pkgs", "c:\\users\\ana\\.conda\\pkgs"],
    ["C:\\", "c:/"],
  ])("%s and %s are one folder", (a, b) => {
    expect(pathKey(a)).toBe(pathKey(b));
  });

  test("a drive's root keeps its separator; a pseudo-path is taken as written", () => {
    expect(pathKey("C:\\")).toBe("c:\\");
    expect(pathKey("startup-reg://Run/Updater")).toBe("startup-reg://Run/Updater");
  });

  test("of a folder offered twice the larger counts, of nested folders the outermost", () => {
    const entries = [
      { path: "C:\\u\\.gradle\\caches\\modules-2", size: 3 },
      { path: "C:\\u\\.gradle", size: 5 },
      { path: "C:\\u\\.ollama\\models", size: 8 },
      { path: "c:/u/.ollama/models/", size: 9 },
      { path: "C:\\u\\.gradle2", size: 1 },
    ];
    expect(outermost(entries).map((e) => e.size)).toEqual([5, 9, 1]);
    expect(countedOnce(entries)).toBe(15);
  });

  test("pseudo-paths are never nested: each value of a startup list is its own", () => {
    const entries = [
      { path: "startup-reg://Run/a", size: 1 },
      { path: "startup-reg://Run/a/b", size: 2 },
      { path: "startup-reg://Run/a", size: 1 },
    ];
    expect(countedOnce(entries)).toBe(3);
  });

  test("a path inside a removed folder is removed with it", () => {
    const removed = withinAny(["C:\\u\\.gradle", "recyclebin://all"]);
    expect(["C:\\u\\.GRADLE\\caches", "C:\\u\\.gradle", "C:\\u\\.gradle2", "recyclebin://all"].map(removed)).toEqual([
      true,
      true,
      false,
      true,
    ]);
  });

  test("shares in order add up to the whole, each byte in the first list that holds it", () => {
    const lists = [[{ path: "C:\\a\\b", size: 3 }], [{ path: "C:\\a", size: 5 }], [{ path: "C:\\a\\c", size: 1 }]];
    expect(sharesInOrder(lists, (ls) => countedOnce(ls.flat()))).toEqual([3, 2, 0]);
  });
});
