import { describe, expect, test } from "vitest";
import { formatAge, formatBytes } from "./format";

describe("formatBytes on Windows (1024 to the unit)", () => {
  test.each([
    [0, undefined, "0 B"],
    [undefined, undefined, "0 B"],
    [Number.NaN, undefined, "0 B"],
    [1023, undefined, "1023 B"],
    [1024, undefined, "1 KB"],
    [1536, undefined, "1.5 KB"],
    [1280, undefined, "1.3 KB"],
    [1075, undefined, "1 KB"],
    [1076, undefined, "1.1 KB"],
    [1048575, undefined, "1024 KB"],
    [104857600, undefined, "100 MB"],
    [1024 ** 3, undefined, "1 GB"],
    [1024 ** 5 * 3, undefined, "3 PB"],
    [10_000_000_000, 0, "9 GB"],
    [5_000_000_000, 0, "5 GB"],
    [25_000_000_000, 0, "23 GB"],
    [1536, -2, "2 KB"],
    [1234567, 2, "1.18 MB"],
  ])("%s bytes with %s decimals read %s", (bytes, decimals, text) => {
    expect(formatBytes(bytes as number | undefined, decimals)).toBe(text);
  });
});

describe("formatAge", () => {
  const now = Date.UTC(2026, 5, 1, 12, 0, 0);
  const daysAgo = (days: number) => now / 1000 - days * 86400;
  test.each([
    [0, ""],
    [daysAgo(5 / 24), "today"],
    [daysAgo(-1), "today"],
    [daysAgo(1), "1 day old"],
    [daysAgo(2), "2 days old"],
    [daysAgo(59), "59 days old"],
    [daysAgo(60), "2 months old"],
    [daysAgo(364), "12 months old"],
    [daysAgo(365), "1 year old"],
    [daysAgo(800), "2 years old"],
  ])("%s reads %j", (seconds, text) => {
    expect(formatAge(seconds, now)).toBe(text);
  });
});
