import { describe, expect, test } from "vitest";
import { listNotes, selectAllPaths, sizeCheckCommand, visibleRows } from "./resultsList";
import { filterChips, goalRows } from "./selection";
import { file, item, scanResults, sub } from "../test/scanFixture";
import type { GroupKey } from "./groups";

const results = scanResults({
  items: {
    developerJunk: [
      item("npm Cache", "C:\\Users\\a\\AppData\\Local\\npm-cache", "free", [
        sub("C:\\Users\\a\\AppData\\Local\\npm-cache\\_cacache", 300),
      ]),
    ],
    appJunk: [item("Slack", "C:\\Users\\a\\AppData\\Roaming\\Slack\\CACHE", "free", [sub("C:\\Users\\a\\x", 200)])],
    systemJunk: [
      item("User Temp", "C:\\Users\\a\\AppData\\Local\\Temp", "free", [
        sub("C:\\Users\\a\\AppData\\Local\\Temp\\cache.bin", 100),
      ]),
    ],
  },
});
const rows = goalRows("cleanup", results);
const chips = filterChips("cleanup", rows, results, new Set());

describe("the rows a search and the filters leave", () => {
  test.each<[string, GroupKey[], string, string[]]>([
    ["nothing set", [], "", ["npm Cache", "Slack", "User Temp"]],
    ["the word cache in any capitals, by name or path, not by a sub-item", [], "  CaChE ", ["npm Cache", "Slack"]],
    ["two filters", ["developer", "apps"], "", ["npm Cache", "Slack"]],
    ["a remembered filter without a chip hides nothing", ["largeFiles"], "", ["npm Cache", "Slack", "User Temp"]],
    ["a filter and a search that together hide all", ["system"], "npm", []],
  ])("%s", (_, filters, query, names) => {
    expect(visibleRows(rows, chips, new Set(filters), query).map((r) => r.name)).toEqual(names);
  });
});

describe("Select All and the notes", () => {
  const clutter = scanResults({
    largeFiles: [file("C:\\v.mkv", 900)],
    items: { buildArtifacts: [item("target", "C:\\p\\target", "free", [sub("C:\\p\\target\\debug", 500)])] },
  });
  const clutterRows = goalRows("clutter", clutter);

  test("large files alone give no Select All; with build output it takes only the build output", () => {
    expect(selectAllPaths(clutterRows.filter((r) => r.kind === "file"))).toEqual([]);
    expect(selectAllPaths(clutterRows)).toEqual(["C:\\p\\target\\debug"]);
  });

  test("notes follow what is visible", () => {
    expect(listNotes([])).toEqual(["No matches."]);
    expect(listNotes(clutterRows)).toEqual([
      "Every size can be checked yourself: Check copies the command.",
      "These are your own files, not app junk — review each one before selecting. Nothing is deleted without your confirmation.",
    ]);
  });
});

describe("the size check command", () => {
  test.each([
    [
      "a folder",
      "C:\\Users\\a\\cache",
      false,
      `"{0:N1} GB" -f ((Get-ChildItem -LiteralPath 'C:\\Users\\a\\cache' -Recurse -Force -ErrorAction SilentlyContinue | Measure-Object Length -Sum).Sum / 1GB)`,
    ],
    ["a file", "C:\\v.mkv", true, `"{0:N1} GB" -f ((Get-Item -LiteralPath 'C:\\v.mkv').Length / 1GB)`],
    ["a quote doubled", "C:\\it's", true, `"{0:N1} GB" -f ((Get-Item -LiteralPath 'C:\\it''s').Length / 1GB)`],
  ])("%s", (_, path, isFile, command) => {
    expect(sizeCheckCommand(path, true, isFile)).toBe(command);
  });
});
