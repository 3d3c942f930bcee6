import { describe, expect, test } from "vitest";
import { file, duplicateSet, item, scanResults, sub, type FixtureLists } from "../test/scanFixture";
import type { ItemSourceKey } from "./records";
import { othersFoundIn, rowKeep, type RowKeep } from "./rowKeep";

const local = "C:\\Users\\ana\\AppData\\Local";
const chrome = `${local}\\Google\\Chrome\\User Data`;
const npmCache = item("npm Cache", `${local}\\npm-cache`, "free", [sub(`${local}\\npm-cache\\_cacache`, 10)]);
const chromeCache = item("Google Chrome", chrome, "free", [sub(`${chrome}\\Default\\Cache`, 10)]);

/** What Keep on the first row of `source` stores, with the rest of the scan around it. */
function keepOf(source: ItemSourceKey, lists: FixtureLists, paths?: string[]): RowKeep {
  const results = scanResults(lists);
  const row = results[source].items[0];
  return rowKeep(source, row, paths ?? row.subItems.map((s) => s.path), othersFoundIn(results));
}

const folder = (path: string): RowKeep => ({ paths: [path], wholeFolder: true });
const listed = (...paths: string[]): RowKeep => ({ paths, wholeFolder: false });

describe("what Keep on a result row stores", () => {
  test.each<[string, ItemSourceKey, FixtureLists, RowKeep, string[]?]>([
    [
      "one tool's own folder: the folder, so nothing new in it is offered again",
      "developerJunk",
      { items: { developerJunk: [npmCache] } },
      folder(`${local}\\npm-cache`),
    ],
    [
      "a tool's folder with nothing listed: the folder",
      "ideJunk",
      { items: { ideJunk: [item("Oversized Editor History", `${local}\\Code\\state.vscdb`, "free", [])] } },
      folder(`${local}\\Code\\state.vscdb`),
    ],
    [
      "a finding named by a pseudo-path: that name",
      "trash",
      { items: { trash: [item("Recycle Bin", "recyclebin://all", "free", [sub("recyclebin://all", 10)])] } },
      folder("recyclebin://all"),
    ],
    [
      "uninstalled apps' data in AppData\\Local: what is listed, never AppData\\Local",
      "appLeftovers",
      {
        items: {
          appLeftovers: [
            item("Uninstalled App Data (Local)", local, "judgment", [sub(`${local}\\OldApp`, 10, "review")]),
          ],
        },
      },
      listed(`${local}\\OldApp`),
    ],
    [
      "Temp, which every program writes in: what is listed",
      "systemJunk",
      { items: { systemJunk: [item("User Temp", `${local}\\Temp`, "free", [sub(`${local}\\Temp\\a`, 10)])] } },
      listed(`${local}\\Temp\\a`),
    ],
    [
      "a band of Downloads: its files, never the Downloads folder",
      "downloadsClutter",
      {
        items: {
          downloadsClutter: [
            item("Older than a year (1 file)", "C:\\Users\\ana\\Downloads", "judgment", [
              sub("C:\\Users\\ana\\Downloads\\setup.exe", 10),
            ]),
          ],
        },
      },
      listed("C:\\Users\\ana\\Downloads\\setup.exe"),
    ],
    [
      "an idle project's dependencies: the folders listed, never the project",
      "projectDeps",
      { items: { projectDeps: [item("shop", "D:\\code\\shop", "costly", [sub("D:\\code\\shop\\node_modules", 10)])] } },
      listed("D:\\code\\shop\\node_modules"),
    ],
    [
      "a tool's folder another row shares: what is listed",
      "appJunk",
      {
        items: {
          appJunk: [chromeCache, item("Chrome Recovery Dumps", chrome, "free", [sub(`${chrome}\\Crashpad\\x`, 1)])],
        },
      },
      listed(`${chrome}\\Default\\Cache`),
    ],
    [
      "a tool's folder that holds another row's finding: what is listed",
      "appJunk",
      {
        items: {
          appJunk: [chromeCache],
          aiAppJunk: [item("Chrome Gemini Nano Model", `${chrome}\\OptGuideOnDeviceModel`, "costly", [])],
        },
      },
      listed(`${chrome}\\Default\\Cache`),
    ],
    [
      "a tool's folder that holds a large file: what is listed",
      "developerJunk",
      { items: { developerJunk: [npmCache] }, largeFiles: [file(`${local}\\npm-cache\\huge.tgz`, 10)] },
      listed(`${local}\\npm-cache\\_cacache`),
    ],
    [
      "findings beside the item's path, not in it: what is listed",
      "agentSessions",
      {
        items: {
          agentSessions: [
            item("Older than 90 days (2 sessions)", "C:\\s\\a.jsonl", "judgment", [
              sub("C:\\s\\a.jsonl", 1),
              sub("C:\\s\\b.jsonl", 1),
            ]),
          ],
        },
      },
      listed("C:\\s\\a.jsonl", "C:\\s\\b.jsonl"),
    ],
    [
      "a duplicate set: every copy it lists, never their folder",
      "duplicates",
      {
        items: {
          duplicates: [
            duplicateSet("a.iso — 2 copies", "C:\\d\\a.iso", [sub("C:\\d\\a.iso", 1), sub("C:\\d\\x\\a.iso", 1)]),
          ],
        },
      },
      listed("C:\\d\\a.iso", "C:\\d\\x\\a.iso"),
    ],
  ])("%s", (_, source, lists, expected, paths) => {
    expect(keepOf(source, lists, paths)).toEqual(expected);
  });
});
