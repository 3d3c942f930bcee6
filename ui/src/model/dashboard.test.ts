import { describe, expect, test } from "vitest";
import { dashboardFigures, nothingToCleanLine } from "./dashboard";
import { busyHome, item, scanResults, sharedFolders, sub } from "../test/scanFixture";

const GB = 1024 ** 3;

describe("dashboard figures", () => {
  test("the Recycle Bin stays out of the safe-to-clean total and duplicates out of own files", () => {
    const figures = dashboardFigures(busyHome());
    const cleanup = 1.2 * GB + 300 * 1024 ** 2 + 420 * 1024 ** 2 + 8.5 * GB + 900 * 1024 ** 2 + 1.1 * GB;
    expect(figures.safeToClean).toBeCloseTo(cleanup);
    expect(figures.cleanupCategoryCount).toBe(4);
    // App leftovers 720 MB, idle projects 1.8 GB, large files 6.5 GB; not the 8 GB of duplicates.
    expect(figures.ownFiles).toBeCloseTo(720 * 1024 ** 2 + 1.8 * GB + 6.5 * GB);
    expect(figures.goalSizes.clutter).toBeCloseTo(1.8 * GB + 6.5 * GB);
    expect(figures.goalSizes.cleanup).toBeCloseTo(cleanup);
  });

  test("a folder two categories offer counts once in every figure, its nested rows included", () => {
    const figures = dashboardFigures(sharedFolders());
    // Temp 1, Gradle's caches 4, the Ollama store 8.5, the conda packages 2.
    expect(figures.safeToClean).toBeCloseTo(15.5 * GB);
    // Only what the orphaned ".gradle" holds beyond its caches is new.
    expect(figures.ownFiles).toBeCloseTo(1 * GB);
    expect(figures.goalSizes).toEqual({ cleanup: 15.5 * GB, applications: 1 * GB, clutter: 0 });
  });

  test("without results everything is 0", () => {
    expect(dashboardFigures(null)).toMatchObject({ safeToClean: 0, ownFiles: 0, cleanupCategoryCount: 0 });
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
