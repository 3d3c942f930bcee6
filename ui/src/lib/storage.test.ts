import { describe, expect, test } from "vitest";
import {
  autoCleanEntry,
  emptiedBinEntry,
  historyEntryOf,
  keepPathsOf,
  mergeScanSettings,
  readCleanHistory,
  readScanSettings,
  readUpdateCheck,
  withHistoryEntry,
  writeCleanHistory,
  writeUpdateCheckField,
  type CleanHistoryEntry,
} from "./storage";
import { restoredView } from "../state/views";

describe("scan settings", () => {
  const defaults = { skipNodeModules: true, ignoreSystemWriteFailures: true, scanSnapshots: false, keepPaths: [] };
  test.each([
    ["nothing stored", undefined, defaults],
    ["only scanSnapshots", { scanSnapshots: true }, { ...defaults, scanSnapshots: true }],
    [
      "a field of a later version is carried along",
      { skipNodeModules: false, futureSwitch: 3 },
      { ...defaults, skipNodeModules: false, futureSwitch: 3 },
    ],
    ["a list is not an object", [1, 2], defaults],
    ["a Keep List", { keepPaths: ["C:\\Users\\ana\\keep"] }, { ...defaults, keepPaths: ["C:\\Users\\ana\\keep"] }],
  ])("%s", (_, stored, expected) => {
    expect(mergeScanSettings(stored)).toEqual(expected);
  });

  test("text that is not JSON reads as the defaults", () => {
    localStorage.setItem("kelpaSettings", "{not json");
    expect(readScanSettings()).toEqual(defaults);
  });

  test("a Keep List that is not a list is sent empty", () => {
    expect(keepPathsOf(mergeScanSettings({ keepPaths: "C:\\x" }))).toEqual([]);
  });
});

describe("update check state", () => {
  test("each writer replaces its one field and keeps the other", () => {
    writeUpdateCheckField("dismissedVersion", "1.0.0");
    writeUpdateCheckField("lastCheckedAt", 1700000000000);
    expect(readUpdateCheck()).toEqual({ dismissedVersion: "1.0.0", lastCheckedAt: 1700000000000 });
    expect(localStorage.getItem("kelpaUpdateCheck")).toBe('{"dismissedVersion":"1.0.0","lastCheckedAt":1700000000000}');
  });
});

describe("cleaning history", () => {
  const at = new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6));

  test("an entry leaves out what failed and keeps the first 500 paths", () => {
    const paths = Array.from({ length: 600 }, (_, i) => `C:\\junk\\${i}`);
    const entry = historyEntryOf(
      paths,
      [paths[1]],
      {
        success: true,
        reclaimedBytes: 10,
        trashedBytes: 5,
        errors: [
          { path: paths[0], error: "in use" },
          { path: paths[2], error: "denied" },
          { path: "", error: "Stopped after the first failure, so 1 remaining item was not touched." },
        ],
        untouchedPaths: [paths[599]],
      },
      at,
    )!;
    expect(entry.at).toBe("2026-01-02T03:04:05.006Z");
    expect(entry.items).toHaveLength(500);
    expect(entry.items[0]).toEqual({ path: paths[1], mode: "trash" });
    expect(entry.items[1]).toEqual({ path: paths[3], mode: "deleted" });
    expect(entry.failed).toBe(3);
    expect([entry.freedBytes, entry.trashedBytes]).toEqual([10, 5]);
  });

  test("failed counts sent paths only: not the stop note, not a restore point's error", () => {
    const entry = historyEntryOf(
      ["C:\\a", "C:\\b"],
      [],
      {
        success: true,
        errors: [
          { path: "C:\\a", error: "in use" },
          { path: "C:\\a", error: "in use again" },
          { path: "snapshot://{0a6a2c1e-0000-0000-0000-000000000000}", error: "vssadmin failed" },
          { path: "", error: "Stopped after the first failure, so 1 remaining item was not touched." },
        ],
        untouchedPaths: ["C:\\b"],
      },
      at,
    )!;
    expect(entry.failed).toBe(2);
    expect(entry.items).toEqual([]);
  });

  test("an answer without byte counts records 0, and a failed clean records nothing", () => {
    expect(historyEntryOf(["a"], [], { success: true }, at)).toMatchObject({
      freedBytes: 0,
      trashedBytes: 0,
      failed: 0,
    });
    expect(historyEntryOf(["a"], [], { success: false }, at)).toBeNull();
  });

  test("a path already gone is not named as removed; a clean that found none of its paths records nothing", () => {
    const answer = { success: true, trashedBytes: 3, gonePaths: ["C:\\gone.zip"] };
    const entry = historyEntryOf(["C:\\gone.zip", "C:\\old.zip"], ["C:\\old.zip"], answer, at)!;
    expect(entry.items).toEqual([{ path: "C:\\old.zip", mode: "trash" }]);
    expect(entry.failed).toBe(0);
    expect(historyEntryOf(["C:\\gone.zip"], [], { success: true, gonePaths: ["C:\\gone.zip"] }, at)).toBeNull();
  });

  test("a folder cleaned around a kept path is listed as partly cleaned, never as removed", () => {
    const npm = "C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache";
    const clean = historyEntryOf([npm, "C:\\t.log"], [], { success: true, cleanedAroundPaths: [npm] }, at)!;
    const auto = autoCleanEntry({ trigger: "manual", at: 1, bytes: 5, paths: ["C:\\t.log"], cleanedAround: [npm] });
    for (const entry of [clean, auto]) {
      expect(entry.items).toEqual(
        expect.arrayContaining([
          { path: npm, mode: "cleanedAround" },
          { path: "C:\\t.log", mode: "deleted" },
        ]),
      );
      expect(entry.items.filter((item) => item.mode === "deleted").map((item) => item.path)).not.toContain(npm);
    }
  });

  test("automatic cleanup and the emptied Recycle Bin are listed with what they removed, each run once, by its time", () => {
    const run = autoCleanEntry({
      trigger: "manual",
      at: 1_770_000_000,
      bytes: 11_953_766,
      paths: ["C:\\Users\\ana\\AppData\\Local\\Temp\\setup.log"],
    });
    expect(run).toEqual({
      at: "2026-02-02T02:40:00.000Z",
      freedBytes: 11_953_766,
      trashedBytes: 0,
      items: [{ path: "C:\\Users\\ana\\AppData\\Local\\Temp\\setup.log", mode: "deleted" }],
      failed: 0,
      kind: "autoClean",
    });
    const before = historyEntryOf(["C:\\a"], [], { success: true }, new Date("2026-02-01T00:00:00Z"))!;
    const bin = emptiedBinEntry(2048, new Date("2026-02-03T00:00:00Z"));
    let history = withHistoryEntry(withHistoryEntry([], before), bin);
    history = withHistoryEntry(history, run);
    history = withHistoryEntry(history, run);
    expect(history.map((e) => e.kind ?? "clean")).toEqual(["emptiedBin", "autoClean", "clean"]);
    expect(bin.items).toEqual([{ path: "Recycle Bin", mode: "deleted" }]);
    writeCleanHistory(history);
    expect(readCleanHistory()).toEqual({ entries: history, unreadable: false });
  });

  test("a 21st entry drops the oldest, newest first", () => {
    let history: CleanHistoryEntry[] = [];
    for (let i = 0; i < 21; i++) {
      history = withHistoryEntry(history, historyEntryOf([`p${i}`], [], { success: true }, at)!);
    }
    writeCleanHistory(history);
    expect(history).toHaveLength(20);
    expect(history[0].items[0].path).toBe("p20");
    expect(history[19].items[0].path).toBe("p1");
    expect(readCleanHistory()).toEqual({ entries: history, unreadable: false });
  });

  test.each([
    ["nothing stored", null, 0, false],
    ["text that does not parse", "[{", 0, true],
    ["an object instead of a list", '{"at":1}', 0, true],
    [
      "one entry of another shape beside a sound one",
      JSON.stringify([
        {
          at: "2026-01-01T00:00:00.000Z",
          freedBytes: 5,
          trashedBytes: 0,
          items: [{ path: "a", mode: "deleted" }],
          failed: 0,
        },
        { at: "2026-01-02T00:00:00.000Z", freedBytes: "5", items: [] },
      ]),
      1,
      true,
    ],
  ])("a stored history with %s", (_, text, count, unreadable) => {
    if (text !== null) localStorage.setItem("kelpaCleanHistory", text);
    const read = readCleanHistory();
    expect(read.entries).toHaveLength(count);
    expect(read.unreadable).toBe(unreadable);
  });
});

describe("the view restored after a reload", () => {
  test.each([
    [null, "dashboard"],
    ["results", "results"],
    ["settings", "settings"],
    ["dashboard", "dashboard"],
    ["scanning", "dashboard"],
    ["cleaning", "dashboard"],
    ["success", "dashboard"],
    ["explorer", "dashboard"],
    ["nonsense", "dashboard"],
  ])("%s opens %s", (stored, view) => {
    expect(restoredView(stored)).toBe(view);
  });
});
