// The page's side of the bridge against its contract file, which the program's own suite holds
// the dispatcher's tables to: a change on either side fails until the other side and the file
// follow.
import { describe, expect, test } from "vitest";
import { scanStepTexts } from "../model/groups";
import { fileSourceKeys, itemSourceKeys, scanItemKeys, sharedBytesKeys } from "../model/records";
import { commandTable } from "./commands";
import contractText from "../../../src/lib/bridge_contract.json?raw";

const contract = JSON.parse(contractText);

describe("the bridge's contract", () => {
  test("every command, its arguments with their kinds, and its answer", () => {
    expect(commandTable).toEqual(contract.commands);
    for (const [name, { args }] of Object.entries(commandTable))
      expect(Object.keys(args), name).toEqual(Object.keys(contract.commands[name].args));
  });

  test("the scan's step texts, in step order", () => {
    expect(scanStepTexts).toEqual(contract.scanSteps);
  });

  test("the scan answer's category keys, in the answer's order", () => {
    expect(itemSourceKeys).toEqual(contract.itemCategoryKeys);
    expect([...itemSourceKeys, ...fileSourceKeys, "snapshots"]).toEqual(contract.categoryKeys);
  });

  test("a scan item's keys and those of the bytes it shares", () => {
    expect(scanItemKeys).toEqual(contract.scanItemKeys);
    expect(sharedBytesKeys).toEqual(contract.sharedBytesKeys);
  });
});
