import { describe, expect, test } from "vitest";
import {
  alreadyGoneText,
  cleanConfirmation,
  cleanPlan,
  goneBytes,
  runningAppCandidates,
  trimAfterClean,
  unmeasuredNames,
} from "./clean";
import {
  busyHome,
  file,
  hardLinkedProjects,
  duplicateSet,
  item,
  scanResults,
  sharedFolders,
  sub,
} from "../test/scanFixture";
import type { GoalKey } from "./groups";

const MB = 1024 * 1024;

// One of everything a clean can meet: caches, own files, a duplicate set, restore points.
const home = () =>
  scanResults({
    items: {
      systemJunk: [item("User Temp", "C:\\t", "free", [sub("C:\\t\\a", 10 * MB), sub("C:\\t\\b", 20 * MB)])],
      trash: [item("Recycle Bin", "recyclebin://all", "free", [sub("recyclebin://all", 500 * MB)])],
      ideJunk: [item("VS Code", "C:\\code", "free", [sub("C:\\code\\Cache", 5 * MB)])],
      appJunk: [
        item("Slack", "C:\\slack", "free", [sub("C:\\slack\\Cache", 4 * MB)]),
        item("Discord", "C:\\discord", "free", [sub("C:\\discord\\Cache", 3 * MB)]),
      ],
      downloadsClutter: [item("Older than a year", "C:\\dl", "judgment", [sub("C:\\dl\\old.zip", 7 * MB)])],
      buildArtifacts: [item("target", "C:\\p\\target", "free", [sub("C:\\p\\target\\debug", 9 * MB)])],
      projectDeps: [item("shop — idle 3 months", "C:\\shop", "costly", [sub("C:\\shop\\node_modules", 40 * MB)])],
      vmImages: [item("Ubuntu", "C:\\vm", "judgment", [sub("C:\\vm\\ubuntu.vhdx", 30 * MB)])],
      dockerData: [item("Docker Build Cache", "docker://builder", "free", [sub("docker://builder", 6 * MB)])],
      startupItems: [item("Updater", "startup-reg://Run/Updater", "judgment", [sub("startup-reg://Run/Updater", 0)])],
      duplicates: [
        duplicateSet("a.bin — 3 copies", "C:\\a1", [
          sub("C:\\a1", 8 * MB),
          sub("C:\\a2", 8 * MB),
          sub("C:\\a3", 8 * MB),
        ]),
        duplicateSet("b.bin — 2 copies", "C:\\b1", [sub("C:\\b1", 2 * MB), sub("C:\\b2", 2 * MB)]),
      ],
    },
    largeFiles: [file("C:\\v.mkv", 900 * MB)],
    oldFiles: [file("C:\\old.iso", 60 * MB)],
    snapshotsSupported: true,
    snapshots: [
      { id: "{s1}", name: "Restore point 1", date: "", size: 0 },
      { id: "{s2}", name: "Restore point 2", date: "", size: 0 },
    ],
  });

describe("what a clean sends", () => {
  test.each<[string, GoalKey, string[], { paths: string[]; trashPaths: string[]; snapshotIds: string[] }]>([
    [
      "caches are deleted; the hidden Recycle Bin is never sent",
      "cleanup",
      ["C:\\t\\b", "recyclebin://all", "C:\\slack\\Cache", "C:\\code\\Cache"],
      { paths: ["C:\\t\\b", "C:\\code\\Cache", "C:\\slack\\Cache"], trashPaths: [], snapshotIds: [] },
    ],
    [
      "own files go to the bin too, build output does not; restore points by id",
      "clutter",
      ["C:\\old.iso", "C:\\v.mkv", "C:\\dl\\old.zip", "C:\\p\\target\\debug", "snapshot://{s2}"],
      {
        paths: ["C:\\v.mkv", "C:\\old.iso", "C:\\dl\\old.zip", "C:\\p\\target\\debug"],
        trashPaths: ["C:\\v.mkv", "C:\\old.iso", "C:\\dl\\old.zip"],
        snapshotIds: ["{s2}"],
      },
    ],
    [
      "a duplicate set with one copy left is sent; a fully ticked one never",
      "clutter",
      ["C:\\a2", "C:\\a3", "C:\\b1", "C:\\b2"],
      { paths: ["C:\\a2", "C:\\a3"], trashPaths: ["C:\\a2", "C:\\a3"], snapshotIds: [] },
    ],
    [
      "a selection in another goal is left alone",
      "applications",
      ["C:\\t\\a", "C:\\v.mkv"],
      { paths: [], trashPaths: [], snapshotIds: [] },
    ],
  ])("%s", (_, goal, selected, plan) => {
    expect(cleanPlan(goal, home(), new Set(selected))).toEqual(plan);
  });
});

describe("a folder picked in two rows", () => {
  // A large file inside an idle project's dependencies, and one disk image listed twice.
  const nested = () =>
    scanResults({
      items: {
        projectDeps: [item("app", "D:\\code\\app", "costly", [sub("D:\\code\\app\\node_modules", 3 * MB)])],
        vmImages: [item("disk", "C:\\vm", "judgment", [sub("C:\\vm\\disk.vhdx", 50 * MB)])],
      },
      largeFiles: [file("d:/code/app/node_modules/big.bin", 2 * MB), file("C:\\vm\\disk.vhdx", 50 * MB)],
    });
  const picked = new Set(["d:/code/app/node_modules/big.bin", "C:\\vm\\disk.vhdx", "D:\\code\\app\\node_modules"]);

  test("is sent once, as the outermost folder, to the bin when an own file was folded into it", () => {
    expect(cleanPlan("clutter", nested(), picked)).toEqual({
      paths: ["C:\\vm\\disk.vhdx", "D:\\code\\app\\node_modules"],
      trashPaths: ["C:\\vm\\disk.vhdx", "D:\\code\\app\\node_modules"],
      snapshotIds: [],
    });
  });

  test("counts once in the confirmation, whose rows add up to its total and go where the folder goes", () => {
    expect(cleanConfirmation("clutter", nested(), picked)).toMatchObject({
      modes: { forGood: [], toBin: ["Idle Projects", "VM & Sandbox Images", "Large & Old Files"] },
      rows: [
        { key: "projects", amount: "3 MB" },
        { key: "vmImages", amount: "50 MB" },
        { key: "largeFiles", amount: "0 B" },
      ],
      totalText: "53 MB",
    });
  });

  test("a clean of one goal shrinks or drops the rows of the other that name the same folders", () => {
    const GB = 1024 ** 3;
    const home = "C:\\Users\\ana";
    const cleanupPicks = [`${home}\\.gradle\\caches\\modules-2`, `${home}\\.ollama\\models\\blobs`];
    const picks = new Set([...cleanupPicks, `${home}\\.gradle\\caches\\jars-9`, `${home}\\.gradle`]);
    const first = trimAfterClean(sharedFolders(), picks, cleanupPicks, [], {});
    const orphaned = (r: typeof first) => r.results.orphanedCaches.items.map((i) => [i.categoryName, i.size]);
    expect(orphaned(first)).toEqual([
      ["Orphaned Ollama Models", 0.5 * GB],
      ["Orphaned Gradle Cache", 2 * GB],
      ["Orphaned Conda Packages", 2 * GB],
    ]);
    expect(first.results.orphanedCaches.size).toBe(4.5 * GB);

    const second = trimAfterClean(first.results, first.selection, [`${home}\\.gradle`], [], {});
    expect(second.results.developerJunk.items).toEqual([]);
    expect(second.results.developerJunk.size).toBe(0);
    expect([...second.selection]).toEqual([]);
  });
});

describe("bytes that several rows share", () => {
  const dev = "C:\\Users\\ana\\Development";
  const store = "C:\\Users\\ana\\AppData\\Local\\pnpm\\store";

  test("the review counts them once every row that shares them is ticked, and its rows add up", () => {
    const picks = new Set([`${dev}\\one\\node_modules`, `${dev}\\two\\node_modules`, `${dev}\\two\\.venv`]);
    const confirmation = cleanConfirmation("clutter", hardLinkedProjects(), picks);
    expect(confirmation.totalText).toBe("5 MB");
    expect(confirmation.rows.map((row) => row.amount)).toEqual(["5 MB"]);
  });

  test("a clean of some of the rows leaves the bytes to the rows left, and to the last one alone", () => {
    const storeGone = trimAfterClean(hardLinkedProjects(), new Set(), [store], [], {});
    const two = (trimmed: typeof storeGone) => trimmed.results.projectDeps.items.find((i) => i.categoryName === "two")!;
    expect(two(storeGone).sharedBytes).toEqual([
      { size: MB, paths: [`${dev}\\one\\node_modules`, `${dev}\\two\\node_modules`] },
      { size: 2 * MB, paths: [`${dev}\\one\\node_modules`, `${dev}\\two\\node_modules`] },
    ]);
    expect(storeGone.results.projectDeps.size).toBe(3 * MB);

    const oneGone = trimAfterClean(storeGone.results, new Set(), [`${dev}\\one\\node_modules`], [], {});
    expect(two(oneGone).sharedBytes).toBeUndefined();
    expect(two(oneGone).subItems.map((row) => row.size)).toEqual([3 * MB, 3 * MB]);
    expect(two(oneGone).size).toBe(6 * MB);
    expect(oneGone.results.projectDeps.size).toBe(6 * MB);
  });
});

describe("apps checked before a clean", () => {
  test("the names of app-cache items with something ticked, in the app-cache order, each once", () => {
    const selection = new Set(["C:\\discord\\Cache", "C:\\code\\Cache", "C:\\t\\a"]);
    expect(runningAppCandidates("cleanup", home(), selection)).toEqual(["VS Code", "Discord"]);
    expect(runningAppCandidates("clutter", home(), selection)).toEqual([]);
  });
});

describe("the confirmation", () => {
  test.each<[string, GoalKey, string[], object]>([
    [
      "caches only, with something ticked elsewhere",
      "cleanup",
      ["C:\\t\\a", "C:\\slack\\Cache", "C:\\v.mkv"],
      {
        modes: { forGood: ["System", "General Apps"], toBin: [] },
        selectedElsewhere: true,
        rows: [
          { key: "system", label: "System", dot: "system-junk", amount: "10 MB" },
          { key: "apps", label: "General Apps", dot: "app-junk", amount: "4 MB" },
        ],
        totalText: "14 MB",
        cleanLabel: "Clean 14 MB",
      },
    ],
    [
      "own files and restore points",
      "clutter",
      ["C:\\v.mkv", "snapshot://{s1}", "snapshot://{s2}"],
      {
        modes: { forGood: ["Restore Points"], toBin: ["Large & Old Files"] },
        selectedElsewhere: false,
        rows: [
          { key: "largeFiles", label: "Large & Old Files", dot: "large-files", amount: "900 MB" },
          { key: "snapshots", label: "Restore Points", dot: "snapshots", amount: "2 restore points" },
        ],
        totalText: "900 MB + 2 restore points",
        cleanLabel: "Clean 900 MB",
      },
    ],
    [
      "an idle project's dependencies go for good, own files to the bin, a group of both says so in each",
      "clutter",
      ["C:\\shop\\node_modules", "C:\\old.iso", "C:\\vm\\ubuntu.vhdx", "docker://builder", "C:\\p\\target\\debug"],
      {
        modes: {
          forGood: ["Idle Projects", "VM & Sandbox Images (some items)", "Build Output"],
          toBin: ["VM & Sandbox Images (some items)", "Large & Old Files"],
        },
      },
    ],
    [
      "a startup entry alone, which frees no bytes",
      "applications",
      ["startup-reg://Run/Updater"],
      {
        rows: [{ key: "startupItems", label: "Startup Items", dot: "startup-items", amount: "1 item" }],
        totalText: "0 B",
        cleanLabel: "Clean Selected",
      },
    ],
    [
      "one restore point alone",
      "clutter",
      ["snapshot://{s1}"],
      {
        rows: [{ key: "snapshots", label: "Restore Points", dot: "snapshots", amount: "1 restore point" }],
        totalText: "1 restore point",
        cleanLabel: "Clean 1 Restore Point",
      },
    ],
  ])("%s", (_, goal, selected, expected) => {
    expect(cleanConfirmation(goal, home(), new Set(selected))).toMatchObject(expected);
  });

  test("names each picked folder that holds an unmeasured .git or node_modules once", () => {
    const repo = { ...sub("C:\\t\\repo", MB), holdsUnmeasured: true };
    const results = scanResults({
      items: {
        systemJunk: [item("User Temp", "C:\\t", "free", [repo, sub("C:\\t\\a", MB)])],
        appJunk: [item("Slack", "C:\\t", "free", [repo])],
      },
    });
    const confirm = (picked: string[]) => cleanConfirmation("cleanup", results, new Set(picked)).unmeasured;
    expect(confirm(["C:\\t\\repo", "C:\\t\\a"])).toEqual(["C:\\t\\repo"]);
    expect(confirm(["C:\\t\\a"])).toEqual([]);
  });

  test.each([
    [["C:\\t\\repo"], "repo"],
    [["C:\\t\\a\\", "C:\\t\\b"], "a, b"],
    [["C:\\a", "C:\\b", "C:\\c", "C:\\d", "C:\\e"], "a, b, c and 2 more"],
  ])("the folders %j are named %s", (paths, text) => {
    expect(unmeasuredNames(paths)).toBe(text);
  });
});

describe("the results after a clean", () => {
  const sentOf = (goal: GoalKey, selected: string[]) => cleanPlan(goal, home(), new Set(selected));

  test("removed sub-items, files and restore points go; sizes follow, never below 0", () => {
    const selected = ["C:\\t\\b", "C:\\v.mkv", "snapshot://{s1}", "C:\\slack\\Cache", "C:\\keepme"];
    const plan = { ...sentOf("clutter", selected), paths: ["C:\\t\\b", "C:\\v.mkv", "C:\\slack\\Cache"] };
    const before = home();
    before.largeFiles.size = 100 * MB; // a list total the scan reported lower than its entries
    const { results, selection } = trimAfterClean(before, new Set(selected), plan.paths, plan.snapshotIds, {});
    expect(results.systemJunk.items[0].subItems.map((s) => s.path)).toEqual(["C:\\t\\a"]);
    expect([results.systemJunk.items[0].size, results.systemJunk.size]).toEqual([10 * MB, 10 * MB]);
    expect(results.appJunk.items.map((i) => i.categoryName)).toEqual(["Discord"]);
    expect(results.largeFiles).toEqual({ size: 0, items: [] });
    expect(results.snapshots.items.map((s) => s.id)).toEqual(["{s2}"]);
    expect([...selection]).toEqual(["C:\\keepme"]);
  });

  test("what failed or was left untouched stays listed and selected", () => {
    const selected = ["C:\\t\\a", "C:\\t\\b", "C:\\code\\Cache"];
    const { results, selection } = trimAfterClean(home(), new Set(selected), selected, ["{s1}"], {
      errors: [
        { path: "C:\\t\\a", error: "Skipped: on your Keep List" },
        { path: "snapshot://{s1}", error: "vssadmin failed" },
        { path: "", error: "Stopped after the first failure, so 1 remaining item was not touched." },
      ],
      untouchedPaths: ["C:\\code\\Cache"],
    });
    expect(results.systemJunk.items[0].subItems.map((s) => s.path)).toEqual(["C:\\t\\a"]);
    expect(results.ideJunk.items).toHaveLength(1);
    expect(results.snapshots.items).toHaveLength(2);
    expect([...selection]).toEqual(["C:\\t\\a", "C:\\code\\Cache"]);
  });

  test("a row that failed part way shows what is left of it, and so does the row that holds it", () => {
    const selected = ["C:\\t\\b", "C:\\code\\Cache"];
    const before = home();
    before.systemJunk.items.push(item("Temp again", "C:\\", "free", [sub("C:\\t", 30 * MB)]));
    before.systemJunk.size += 30 * MB;
    const { results, selection } = trimAfterClean(before, new Set(selected), selected, [], {
      errors: [{ path: "C:\\t\\b", error: "Access is denied.", freedBytes: 15 * MB }],
    });
    const [temp, again] = results.systemJunk.items;
    expect(temp.subItems.map((s) => [s.path, s.size])).toEqual([
      ["C:\\t\\a", 10 * MB],
      ["C:\\t\\b", 5 * MB],
    ]);
    expect(temp.size).toBe(15 * MB);
    expect(again.subItems[0].size).toBe(15 * MB);
    expect(results.systemJunk.size).toBe(30 * MB);
    expect([...selection]).toEqual(["C:\\t\\b"]);
  });

  test("what was gone before the clean is summed from the rows and said with its size", () => {
    const before = home();
    expect(goneBytes(before, ["C:\\t\\a", "C:\\v.mkv", "C:\\nowhere"])).toBe(10 * MB + 900 * MB);
    expect(goneBytes(null, ["C:\\t"])).toBe(0);
    expect(alreadyGoneText(1, 6.2 * MB)).toBe(
      "1 selected item was already gone before the clean (6.2 MB), so that space was not freed by it.",
    );
    expect(alreadyGoneText(3, 0)).toBe(
      "3 selected items were already gone before the clean, so that space was not freed by it.",
    );
  });

  test.each([
    [
      "one extra copy removed: the set stays, counting the rest minus the largest",
      ["C:\\a3"],
      [["a.bin — 3 copies", 8 * MB]],
      8 * MB + 2 * MB,
    ],
    ["a set down to one copy is dropped", ["C:\\a2", "C:\\a3", "C:\\b2"], [], 0],
  ])("duplicates: %s", (_, removed, left, total) => {
    const before = home();
    before.duplicates.items[1].subItems[1].size = 3 * MB; // b's copies differ: the larger is the one kept
    const { results } = trimAfterClean(before, new Set(), removed, [], {});
    const sets = results.duplicates.items.map((i) => [i.categoryName, i.size]);
    expect(sets).toEqual([...left, ...(removed.includes("C:\\b2") ? [] : [["b.bin — 2 copies", 2 * MB]])]);
    expect(results.duplicates.size).toBe(total);
  });

  test("the scan before is left as it was", () => {
    const before = busyHome();
    const copy = structuredClone(before);
    trimAfterClean(before, new Set(), ["C:\\Users\\ana\\AppData\\Local\\Temp\\setup.log"], [], {});
    expect(before).toEqual(copy);
  });
});
