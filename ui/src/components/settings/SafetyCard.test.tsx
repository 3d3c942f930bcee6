// The safety card says what each setting does in the user's words, not the developer's.
import { render, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { defaultScanSettings } from "../../lib/storage";
import { SafetyCard } from "./SafetyCard";

test.each([
  ["Skip Node Modules & Git Repositories", /dependency|states|workspace build loss/i],
  ["Ignore System Write Failures", /crash|throw|error|processes/i],
  ["Keep List", /detector|concludes/i],
])("%s says what happens without jargon", (title, jargon) => {
  render(<SafetyCard settings={defaultScanSettings} onSwitch={vi.fn()} onUnkeep={vi.fn()} />);
  const row = screen.getByText(title, { selector: ".settings-row-title" }).closest(".settings-row")!;
  const description = row.querySelector(".settings-row-desc")!.textContent!;
  expect(description).not.toMatch(jargon);
});
