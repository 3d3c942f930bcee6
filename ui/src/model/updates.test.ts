import { describe, expect, it } from "vitest";
import { attemptDue, downloadStatus } from "./updates";

describe("attemptDue", () => {
  const day = 86_400_000;
  it.each([
    [{}, true],
    [{ dismissedVersion: "1.0.0" }, true],
    [{ lastCheckedAt: 10 * day - 1 }, false],
    [{ lastCheckedAt: 9 * day }, true],
    [{ lastCheckedAt: 9 * day + 1 }, false],
  ])("%j at day 10 is due: %s", (state, due) => {
    expect(attemptDue(state, 10 * day)).toBe(due);
  });
});

describe("downloadStatus", () => {
  it.each([
    [0, 0, "Downloading update v1.2.0..."],
    [500, 0, "Downloading update v1.2.0..."],
    [0, 1000, "Downloading update v1.2.0... 0%"],
    [334, 1000, "Downloading update v1.2.0... 33%"],
    [335, 1000, "Downloading update v1.2.0... 34%"],
    [1500, 1000, "Downloading update v1.2.0... 100%"],
  ])("%d of %d bytes", (downloaded, total, text) => {
    expect(downloadStatus("1.2.0", downloaded, total)).toBe(text);
  });
});
