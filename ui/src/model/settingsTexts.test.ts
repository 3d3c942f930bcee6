import { describe, expect, test } from "vitest";
import {
  historyListText,
  lastAutoCleanText,
  problemMailLink,
  settingsResetText,
  supportMailLink,
  thresholdChoiceOf,
  thresholdChoices,
  thresholdText,
} from "./settingsTexts";
import { formatBytes } from "../lib/format";
import type { MonitorConfig } from "./records";

const nowMs = Date.UTC(2026, 2, 10, 12);
const config = (changes: Partial<MonitorConfig>) =>
  ({ lastAutoCleanAt: 0, lastAutoCleanBytes: 0, lastAutoCleanTrigger: "", ...changes }) as MonitorConfig;

describe("what the Settings view computes", () => {
  test("a copied list: mode label, tab, path, one line each, no line feed after the last", () => {
    const entry = {
      at: "2026-03-10T12:00:00.000Z",
      freedBytes: 1,
      trashedBytes: 0,
      failed: 0,
      items: [
        { path: "C:\\a", mode: "deleted" as const },
        { path: "C:\\b", mode: "trash" as const },
        { path: "C:\\c", mode: "cleanedAround" as const },
      ],
    };
    expect(historyListText(entry)).toBe("Deleted\tC:\\a\nRecycle Bin\tC:\\b\nPartly cleaned\tC:\\c");
  });

  test.each([
    [
      ["C:\\k\\monitor_config.json.unreadable"],
      "The unreadable file was kept as C:\\k\\monitor_config.json.unreadable.",
    ],
    [
      ["C:\\k\\a.unreadable", "C:\\k\\b.unreadable"],
      "The unreadable files were kept as C:\\k\\a.unreadable and C:\\k\\b.unreadable.",
    ],
    [["a", "b", "c"], "The unreadable files were kept as a, b and c."],
  ])("settings that were reset name every kept copy: %j", (kept, copies) => {
    expect(settingsResetText(kept)).toBe(`Your settings could not be read and were reset to their defaults. ${copies}`);
  });

  test("the mails carry the version, or 'unknown', and a report says 'none' before any error", () => {
    expect(supportMailLink("0.9.15")).toBe("mailto:support@kelpa.app?subject=Kelpa%20support%20(v0.9.15)");
    const report = problemMailLink("", "", 20);
    expect(report.startsWith("mailto:support@kelpa.app?subject=Kelpa%20problem%20(vunknown)&body=")).toBe(true);
    expect(decodeURIComponent(report.split("&body=")[1])).toBe(
      "Version: unknown\nSystem: Windows\nLast error: none\nCleans so far: 20\n\nWhat happened:\n",
    );
    expect(problemMailLink("dev", "a & b", 0)).toContain("Last%20error%3A%20a%20%26%20b");
  });

  test.each([
    ["a run started here", config({ lastAutoCleanTrigger: "manual" }), true, "Cleaning now…"],
    ["no run yet", config({}), false, "Not run yet."],
    [
      "a run three days ago",
      config({ lastAutoCleanTrigger: "schedule", lastAutoCleanAt: nowMs / 1000 - 3 * 86400, lastAutoCleanBytes: 1536 }),
      false,
      "Freed 1.5 KB 3 days ago.",
    ],
    [
      "a run today",
      config({ lastAutoCleanTrigger: "lowDisk", lastAutoCleanAt: nowMs / 1000 - 60 }),
      false,
      "Freed 0 B today.",
    ],
    [
      "runs held by a Keep List entry the host cannot place",
      config({ lastAutoCleanTrigger: "schedule", autoCleanHeld: "On hold: Kelpa can't tell which folder…" }),
      false,
      "On hold: Kelpa can't tell which folder…",
    ],
  ])("the last run: %s", (_, shown, running, text) => {
    expect(lastAutoCleanText(shown, running, nowMs)).toBe(text);
  });

  test("a low-space threshold reads in the description as its button names it, also as an earlier Kelpa stored it", () => {
    expect(thresholdChoices.map((choice) => choice.label)).toEqual(["5 GB", "10 GB", "25 GB"]);
    for (const choice of thresholdChoices) {
      expect(formatBytes(choice.bytes, 0)).toBe(choice.label);
      expect(thresholdText(choice.bytes)).toBe(choice.label);
      expect(thresholdChoiceOf(choice.earlier)).toBe(choice);
      expect(thresholdText(choice.earlier)).toBe(choice.label);
    }
    expect(thresholdText(3 * 1024 ** 3)).toBe("3 GB");
  });
});
