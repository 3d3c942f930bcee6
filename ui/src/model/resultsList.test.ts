import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, test } from "vitest";
import { listNotes, selectAllPaths, sizeCheckCommand, subItemLabel, visibleRows } from "./resultsList";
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
    ["Docker's build cache", "docker://builder", "docker system df"],
    ["Docker's unused images", "docker://dangling-images", "docker images --filter dangling=true"],
    ["the Recycle Bin", "recyclebin://all", null],
    ["a startup entry", "startup-reg://Run/Updater", null],
    ["dead git refs", "gitrefs://C:\\code\\shop", null],
    ["an item without a path", "", null],
  ])("%s: %s", (_, path, command) => {
    expect(sizeCheckCommand(path, true, false)).toBe(command);
  });

  test("on Windows it measures the literal path's bytes on disk and prints them in Kelpa's units", () => {
    const folder = sizeCheckCommand("C:\\Users\\a\\it's", true, false)!;
    expect(folder).toContain("$p = 'C:\\Users\\a\\it''s';");
    expect(folder).toContain("GetCompressedFileSizeW");
    expect(folder).toContain("Get-ChildItem -LiteralPath $d.Pop()");
    expect(folder).not.toContain('GB" -f');
    expect(sizeCheckCommand("C:\\v.mkv", true, true)).toContain("$s = onDisk (Get-Item -LiteralPath $p -Force)");
  });

  // The other platform's form runs here for real: it must print what formatBytes shows there.
  test("elsewhere the printed size is the files' bytes on disk in units of 1000", () => {
    const root = mkdtempSync(join(tmpdir(), "kelpa check '"));
    try {
      mkdirSync(join(root, "sub"));
      writeFileSync(join(root, "a.bin"), Buffer.alloc(300_000, 1));
      writeFileSync(join(root, "sub", "b.bin"), Buffer.alloc(5_000, 1));
      const onDisk = (file: string) => Math.min(statSync(file).blocks * 512, statSync(file).size);
      const expected = onDisk(join(root, "a.bin")) + onDisk(join(root, "sub", "b.bin"));
      const shown = (bytes: number) => {
        const exponent = bytes >= 1e6 ? 2 : bytes >= 1000 ? 1 : 0;
        return `${Math.round((bytes / 1000 ** exponent) * 10) / 10} ${["B", "KB", "MB"][exponent]}`;
      };
      const run = (command: string) => execFileSync("bash", ["-c", command], { encoding: "utf8" }).trim();
      expect(run(sizeCheckCommand(root, false, false)!)).toBe(shown(expected));
      expect(run(sizeCheckCommand(join(root, "a.bin"), false, true)!)).toBe(shown(onDisk(join(root, "a.bin"))));
    } finally {
      rmSync(root, { recursive: true, force: true });
    }
  });
});

describe("what a sub-row's box is called", () => {
  const ud = "C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data";
  test.each([
    ["a folder by its name", "dist", "C:\\shop\\dist", "dist in C:\\shop"],
    ["a name that is a path of its own", "Default\\Cache", `${ud}\\Default\\Cache`, `Default\\Cache in ${ud}`],
    [
      "a copy in a sub-folder",
      "Videos\\team-intro.mov",
      "C:\\Users\\ana\\Documents\\Videos\\team-intro.mov",
      "Videos\\team-intro.mov in C:\\Users\\ana\\Documents",
    ],
    ["a name the path does not end with", "3 items", "C:\\$Recycle.Bin\\S-1", "3 items in C:\\$Recycle.Bin"],
    ["a pseudo-path, by its item", "builder", "docker://builder", "builder in Docker Build Cache"],
  ])("%s", (_, name, path, label) => {
    expect(subItemLabel({ name, path }, "Docker Build Cache")).toBe(label);
  });
});
