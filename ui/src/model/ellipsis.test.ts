import { describe, expect, test } from "vitest";
import { ellipsisParts } from "./ellipsis";

describe("what stays of a shortened line", () => {
  test.each([
    // A path keeps its drive and first folder and its name; the folders between give way.
    [
      "C:\\Users\\ana\\Downloads\\Ubuntu-22.04-desktop-amd64.iso",
      ["C:\\Users\\", "ana\\Downloads", "\\Ubuntu-22.04-deskt", "op-amd64.iso"],
    ],
    [
      "C:\\Users\\ana\\Documents\\Quarterly Report 2024 (scanned copy).pdf",
      ["C:\\Users\\", "ana\\Documents", "\\Quarterly Report 2024 (scann", "ed copy).pdf"],
    ],
    ["C:\\Users\\ana\\AppData\\Local\\Temp", ["C:\\Users\\", "ana\\AppData\\Local", "", "\\Temp"]],
    // A middle too short to save anything stays with the head.
    ["D:\\code\\app\\dist", ["D:\\code\\app", "", "", "\\dist"]],
    ["C:\\Users\\setup.exe", ["C:\\Users", "", "", "\\setup.exe"]],
    ["\\\\nas\\share\\Videos\\Recordings\\clip.mkv", ["\\\\nas\\share\\Videos\\", "Recordings", "", "\\clip.mkv"]],
    ["/home/ana/.cache/pip", ["/home/", "ana/.cache", "", "/pip"]],
    // A pseudo-path keeps its kind in the head.
    ["docker://builder", ["docker://", "", "", "builder"]],
    ["gitrefs://C:\\Users\\ana\\Projects\\app", ["gitrefs://C:\\Users\\", "ana\\Projects", "", "\\app"]],
    // A name alone keeps its last letters; the space where its halves meet belongs to one of them.
    ["team-intro - Copy.mov", ["", "", "team-intro ", "- Copy.mov"]],
    ["Videos\\team-intro - Copy.mov", ["Videos", "", "\\team-intro ", "- Copy.mov"]],
    ["npm", ["", "", "", "npm"]],
    ["C:\\", ["", "", "", "C:\\"]],
  ])("%s", (text, [head, middle, nameStart, nameEnd]) => {
    const parts = ellipsisParts(text);
    expect(parts).toEqual({ head, middle, nameStart, nameEnd });
    expect(parts.head + parts.middle + parts.nameStart + parts.nameEnd).toBe(text);
  });
});
