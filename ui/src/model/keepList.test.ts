import { describe, expect, test } from "vitest";
import { duplicateSet, scanResults, sub } from "../test/scanFixture";
import { cleanPlan } from "./clean";
import { copiesThatCanGo, fullyTickedDuplicate, groupByKey, groupSize } from "./groups";
import { isKept, isRowKept, keepPath, keepPaths, resultsLessKept, unkeepPath } from "./keepList";
import { goalFigures, goalRows } from "./selection";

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

describe("a duplicate set with a kept copy", () => {
  const MB = 1024 ** 2;
  const [desktop, documents, downloads] = ["Desktop", "Documents", "Downloads"].map(
    (folder) => `C:\\Users\\ana\\${folder}\\holiday (1).mov`,
  );
  const copies = (...paths: string[]) =>
    paths.map((path, i) => sub(path, 14 * MB, ["Desktop", "Documents", "Downloads"][i]));
  const set = duplicateSet("holiday (1).mov — 3 copies", desktop, copies(desktop, documents, downloads));
  const all = scanResults({ items: { duplicates: [set] } });
  const keptBy = (list: string[]) => (path: string) => isKept(list, path);

  test.each([
    ["nothing kept: all but the first", [], [documents, downloads]],
    ["the first kept: the others", [desktop], [documents, downloads]],
    ["another kept: every copy but it", [documents], [desktop, downloads]],
    ["its folder kept: every copy outside it", ["C:\\Users\\ana\\Downloads"], [desktop, documents]],
    ["two kept: the third", [desktop, downloads], [documents]],
    ["all kept: none", [desktop, documents, downloads], []],
  ])("the copies that can go, %s", (_, list, expected) => {
    expect(copiesThatCanGo(set, keptBy(list)).map((c) => c.path)).toEqual(expected);
  });

  test.each([[desktop], [documents]])("keeping %s: one figure for the set, in every total and its row", (kept) => {
    const list = [kept];
    const counted = resultsLessKept(all, list)!;
    const [row] = goalRows("clutter", all, keptBy(list));
    const selection = new Set(row.paths);
    expect(counted.duplicates.size).toBe(28 * MB);
    expect(groupSize(groupByKey("duplicates")!, counted)).toBe(28 * MB);
    expect([row.name, row.size, row.paths.length]).toEqual(["holiday (1).mov — 2 copies can go", 28 * MB, 2]);
    expect(goalFigures("clutter", counted, selection).selectedTotal).toBe(28 * MB);
    expect(cleanPlan("clutter", all, selection).paths).toEqual(row.paths);
  });

  test("with nothing kept the scan's name and size stand", () => {
    const [row] = goalRows("clutter", all);
    expect([row.name, row.size]).toEqual(["holiday (1).mov — 3 copies", 28 * MB]);
  });

  // As the next scan answers: the kept copy is no longer listed, and the set counts both others.
  test("a set whose kept copy the scan left out offers, counts and cleans every listed copy", () => {
    const rescanned = scanResults({
      items: { duplicates: [{ ...set, subItems: copies(documents, downloads), size: 28 * MB }] },
    });
    const [row] = goalRows("clutter", rescanned);
    const selection = new Set([documents, downloads]);
    expect([row.name, row.size, row.paths]).toEqual([
      "holiday (1).mov — 2 copies can go",
      28 * MB,
      [documents, downloads],
    ]);
    expect(fullyTickedDuplicate(rescanned, selection)).toBeUndefined();
    expect(cleanPlan("clutter", rescanned, selection).paths).toEqual([documents, downloads]);
  });

  test("of two copies, the one not kept can go alone", () => {
    const pair = scanResults({
      items: { duplicates: [duplicateSet("a.bin — 2 copies", desktop, copies(desktop, documents))] },
    });
    const counted = resultsLessKept(pair, [desktop])!;
    expect(counted.duplicates.items.map((i) => [i.subItems.length, i.size])).toEqual([[1, 14 * MB]]);
    expect(goalRows("clutter", pair, keptBy([desktop]))[0].name).toBe("a.bin — 1 copy can go");
  });
});
