import { cleanup, render, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { Dashboard } from "./Dashboard";
import { file, item, scanResults, sub } from "../test/scanFixture";

function renderDashboard(results: Parameters<typeof Dashboard>[0]["results"]) {
  const handlers = {
    onMonitorNotNow: vi.fn(),
    onMonitorEnable: vi.fn(),
    onStartScan: vi.fn(),
    onReview: vi.fn(),
    onCard: vi.fn(),
  };
  render(<Dashboard results={results} showMonitorOffer={false} {...handlers} />);
  return handlers;
}

describe("the dashboard after a scan", () => {
  test("one cleanup category, no own files: the singular and no second sentence", () => {
    renderDashboard(
      scanResults({ items: { systemJunk: [item("User Temp", "C:\\t", "free", [sub("C:\\t\\a", 2048)])] } }),
    );
    expect(screen.getByText("2 KB safe to clean")).toBeInTheDocument();
    expect(document.querySelector(".scan-hero-sub")?.textContent).toBe(
      "Caches your apps and tools rebuild on their own at no cost, across 1 category, ticked for you.",
    );
    expect([...document.querySelectorAll(".widget-title")].map((e) => e.textContent)).toEqual(["System"]);
    expect(screen.getByRole("button", { name: "Scan Again" })).toHaveClass("btn-done");
    expect(screen.getByRole("button", { name: "Review & Clean" })).toHaveClass("btn-scan-main");
  });

  test("every cleanup group empty: 0 B and the groups named as checked", () => {
    renderDashboard(scanResults());
    expect(screen.getByText("0 B safe to clean")).toBeInTheDocument();
    expect(document.querySelector(".cards-row")?.children).toHaveLength(0);
    expect(document.querySelector(".cards-all-clear")?.textContent).toBe(
      "Also checked, nothing to clean: System, Developer & IDEs, AI Desktop Apps and 13 more",
    );
  });

  test("what is left unticked is named by its badges, and own files worth a look are the user's own", () => {
    const GB = 1024 ** 3;
    renderDashboard(
      scanResults({
        items: {
          developerJunk: [item("Gradle", "C:\\g", "costly", [sub("C:\\g\\caches", GB)])],
          // An idle project's dependencies are no file of the user's own.
          projectDeps: [item("p", "D:\\p", "costly", [sub("D:\\p\\node_modules", GB)])],
        },
        largeFiles: [file("C:\\v.mkv", 2 * GB)],
      }),
    );
    expect(screen.getByText("0 B safe to clean")).toBeInTheDocument();
    expect([...document.querySelectorAll(".scan-hero-sub b")].map((b) => b.textContent)).toEqual(["1 GB", "2 GB"]);
    expect(document.querySelector(".scan-hero-sub")?.textContent).toBe(
      "No cache found here rebuilds at no cost, so nothing is ticked for you. Another 1 GB is left for you to tick: the rows marked Rebuild cost. Plus 2 GB of your own files worth a look.",
    );
  });
});

describe("a scan whose figures fall short of what is there", () => {
  const unreadableLine = "Some folders could not be read, so what they hold is not counted here.";
  const unshownLine =
    "Some names cannot be shown exactly, so those files are not listed on their own; their bytes count in the folder that holds them.";
  test.each([
    [{ unreadableFolders: true }, [unreadableLine]],
    [{ unshownNames: true }, [unshownLine]],
    [{ unreadableFolders: true, unshownNames: true }, [unreadableLine, unshownLine]],
    [{ unreadableFolders: false }, []],
    [{}, []],
  ])("says why after the cards (%o)", (flags, lines) => {
    const results = scanResults({
      items: { systemJunk: [item("User Temp", "C:\\t", "free", [sub("C:\\t\\a", 2048)])] },
    });
    renderDashboard({ ...results, ...flags });
    const said = document.querySelectorAll(".scan-unreadable, .scan-unshown");
    expect([...said].map((e) => e.textContent)).toEqual(lines);
  });
});

describe("the dashboard's cards", () => {
  test("are announced with their lines apart: the group, its amount, and the review mark", () => {
    renderDashboard(null);
    expect(screen.getByRole("button", { name: "System, Ready" })).toHaveClass("card-widget");
    cleanup();

    renderDashboard(
      scanResults({
        items: {
          systemJunk: [item("User Temp", "C:\\t", "free", [sub("C:\\t\\a", 2048)])],
          projectDeps: [item("p", "D:\\p", "costly", [sub("D:\\p\\node_modules", 1024 ** 3)])],
        },
      }),
    );
    expect(screen.getByRole("button", { name: "System, 2 KB" })).toHaveClass("card-widget");
    expect(screen.getByRole("button", { name: "Idle Projects, 1 GB, Review" })).toHaveClass("card-widget");
  });
});
