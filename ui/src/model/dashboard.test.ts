import { describe, expect, test } from "vitest";
import { cleanupBarSegments, dashboardFigures, nothingToCleanLine } from "./dashboard";
import { busyHome, file, item, scanResults, sharedFolders, sub } from "../test/scanFixture";
import type { GoalKey } from "./groups";
import { resultsLessKept } from "./keepList";
import type { ScanResults } from "./records";

const MB = 1024 ** 2;
const GB = 1024 ** 3;

describe("dashboard figures", () => {
  test("safe to clean is what the scan ticks, the rest named by its badges; own files go to the Recycle Bin", () => {
    const figures = dashboardFigures(busyHome());
    // Gradle's caches carry a rebuild cost, so they are not ticked; the Recycle Bin is not shown here.
    const ticked = 1.2 * GB + 300 * MB + 420 * MB + 3.4 * GB + 900 * MB + 1.1 * GB;
    expect(figures.safeToClean).toBeCloseTo(ticked);
    expect(figures.leftUnticked).toBeCloseTo(5.1 * GB);
    expect(figures.untickedBadges).toEqual(["Rebuild cost"]);
    expect(figures.cleanupCategoryCount).toBe(4);
    // Large files 6.5 GB and the duplicate's extra copy 4 GB; not the idle project's node_modules, not
    // the app's leftovers.
    expect(figures.ownFiles).toBeCloseTo(6.5 * GB + 4 * GB);
    expect(figures.goalSizes.clutter).toBeCloseTo(1.8 * GB + 6.5 * GB + 4 * GB);
    expect(figures.goalSizes.applications).toBeCloseTo(720 * MB);
    expect(figures.goalSizes.cleanup).toBeCloseTo(ticked + 5.1 * GB);
  });

  test("own files: a group's own part only (disk images, not Docker's data), build output and toolchains left out", () => {
    const results = scanResults({
      items: {
        vmImages: [item("VMs", "C:\\vm", "judgment", [sub("C:\\vm\\a.vdi", 2 * GB)])],
        dockerData: [item("Docker Build Cache", "docker://builder", "free", [sub("docker://builder", GB)])],
        buildArtifacts: [item("dist", "C:\\p\\dist", "free", [sub("C:\\p\\dist", GB)])],
        staleToolchains: [item("1.70", "C:\\t\\1.70", "costly", [sub("C:\\t\\1.70", GB)])],
        agentSessions: [item("chat", "C:\\s\\chat", "judgment", [sub("C:\\s\\chat", 300 * MB)])],
      },
    });
    expect(dashboardFigures(results).ownFiles).toBeCloseTo(2 * GB + 300 * MB);
  });

  test("a goal holds all it shows, even what another goal offers too; its nested rows count once", () => {
    const figures = dashboardFigures(sharedFolders());
    // Ticked: Temp 1 and the conda packages 2; Gradle's caches 4 and the Ollama store 8.5 carry a rebuild cost.
    expect(figures.safeToClean).toBeCloseTo(3 * GB);
    expect(figures.leftUnticked).toBeCloseTo(12.5 * GB);
    expect(figures.ownFiles).toBe(0);
    // The orphaned Ollama store 8.5, ".gradle" 5 with its caches inside, the conda packages 2.
    expect(figures.goalSizes).toEqual({ cleanup: 15.5 * GB, applications: 15.5 * GB, clutter: 0 });
  });

  test("a large file that is also a duplicate's extra copy counts once", () => {
    const copy = "C:\\Users\\ana\\Documents\\model.gguf";
    const results = busyHome();
    results.largeFiles = { size: 10.5 * GB, items: [...results.largeFiles.items, file(copy, 4 * GB)] };
    expect(dashboardFigures(results).goalSizes.clutter).toBeCloseTo(1.8 * GB + 6.5 * GB + 4 * GB);
  });

  test("without results everything is 0", () => {
    expect(dashboardFigures(null)).toMatchObject({ safeToClean: 0, ownFiles: 0, cleanupCategoryCount: 0 });
  });
});

describe("what is kept leaves every figure at once", () => {
  const home = "C:\\Users\\ana";
  const withDownloads = () => {
    const results = busyHome();
    const old = (name: string, size: number) => sub(`${home}\\Downloads\\${name}`, size);
    const stale = [
      item("Older than 3 months", `${home}\\Downloads`, "judgment", [old("a.zip", GB), old("b.iso", 2 * GB)]),
    ];
    results.downloadsClutter = { size: 3 * GB, items: stale };
    return results;
  };
  const cases: [
    string,
    () => ScanResults,
    string[],
    Partial<Record<"safeToClean" | "leftUnticked" | "ownFiles" | GoalKey, number>>,
  ][] = [
    // Own files: the stale downloads 3, the large file 6.5, the duplicate's extra copy 4.
    ["nothing kept", withDownloads, [], { clutter: 15.3 * GB, ownFiles: 13.5 * GB }],
    // Keep on the idle project's row stores what the row offers.
    [
      "the idle project",
      withDownloads,
      ["D:\\code\\webshop\\node_modules"],
      { clutter: 13.5 * GB, ownFiles: 13.5 * GB },
    ],
    // The Downloads folder: its stale files go; the duplicate set's copy there is the one that
    // stays, so its other copy can go.
    ["the Downloads folder", withDownloads, [`${home}\\downloads\\`], { clutter: 12.3 * GB, ownFiles: 10.5 * GB }],
    [
      "a cleanup folder",
      withDownloads,
      [`${home}\\AppData\\Local\\Temp`],
      { safeToClean: 420 * MB + 3.4 * GB + 900 * MB + 1.1 * GB, leftUnticked: 5.1 * GB },
    ],
    // A folder inside a row's folder: that row shrinks by it, in both goals that offer it.
    [
      "a folder inside two goals' rows",
      sharedFolders,
      [`${home}\\.gradle\\caches\\modules-2`],
      { safeToClean: 3 * GB, leftUnticked: 9.5 * GB, applications: 12.5 * GB },
    ],
  ];
  test.each(cases)("%s", (_, results, kept, expected) => {
    const figures = dashboardFigures(resultsLessKept(results(), kept));
    const { safeToClean, leftUnticked, ownFiles } = figures;
    const seen = { safeToClean, leftUnticked, ownFiles, ...figures.goalSizes };
    for (const [key, value] of Object.entries(expected)) expect(seen[key as keyof typeof seen], key).toBeCloseTo(value);
  });
});

describe("the line of groups with nothing to clean", () => {
  const allBut = (keep: number) => {
    // Shown groups in table order: 16 without snapshots. Fill all but the last `keep` empty ones.
    const filled = scanResults({
      items: {
        systemJunk: [item("a", "a", "free", [sub("a", 1)])],
        developerJunk: [item("b", "b", "free", [sub("b", 1)])],
        aiJunk: [item("c", "c", "free", [sub("c", 1)])],
        appJunk: [item("d", "d", "free", [sub("d", 1)])],
        appLeftovers: [item("e", "e", "free", [sub("e", 1)])],
        startupItems: [item("f", "f", "free", [])],
        projectDeps: [item("g", "g", "free", [sub("g", 1)])],
        downloadsClutter: [item("h", "h", "free", [sub("h", 1)])],
        vmImages: [item("i", "i", "free", [sub("i", 1)])],
        orphanedCaches: [item("j", "j", "free", [sub("j", 1)])],
        staleToolchains: [item("k", "k", "free", [sub("k", 1)])],
        buildArtifacts: [item("l", "l", "free", [sub("l", 1)])],
      },
    });
    if (keep === 3) filled.gitRefs = { size: 1, items: [item("m", "m", "free", [sub("m", 1)])] };
    return filled;
  };

  test("four empty groups: three named and one more", () => {
    expect(nothingToCleanLine(allBut(4))).toEqual({
      text: "Also checked, nothing to clean: Git Dead Refs, Large & Old Files, AI Agent History and 1 more",
      title: "Git Dead Refs, Large & Old Files, AI Agent History, Duplicate Files",
    });
  });

  test("three empty groups: all named", () => {
    expect(nothingToCleanLine(allBut(3))?.text).toBe(
      "Also checked, nothing to clean: Large & Old Files, AI Agent History, Duplicate Files",
    );
  });
});

describe("the header's safe-to-clean bar", () => {
  test("shares of the shown cleanup groups; the Recycle Bin takes none", () => {
    const segments = cleanupBarSegments(busyHome());
    expect(segments.map((s) => s.key)).toEqual(["system", "developer", "aiApps", "apps"]);
    expect(segments.reduce((sum, s) => sum + s.percent, 0)).toBeCloseTo(100);
  });

  test("no results, or only empty cleanup groups, give no segments", () => {
    expect(cleanupBarSegments(null)).toEqual([]);
    const onlyBin = scanResults({
      items: { trash: [item("Recycle Bin", "recyclebin://all", "free", [sub("recyclebin://all", 99)])] },
    });
    expect(cleanupBarSegments(onlyBin)).toEqual([]);
  });
});
