// The review before a clean says what the sizes leave out: a picked folder that holds a project's
// history or packages the scan did not measure.
import { render, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { cleanConfirmation } from "../model/clean";
import { item, scanResults, sub } from "../test/scanFixture";
import { CleanConfirm } from "./CleanDialogs";

const results = scanResults({
  items: {
    systemJunk: [
      item("User Temp", "C:\\t", "free", [{ ...sub("C:\\t\\repo", 4096), holdsUnmeasured: true }, sub("C:\\t\\a", 10)]),
    ],
  },
});

test.each([
  [["C:\\t\\repo", "C:\\t\\a"], /repo holds a \.git or node_modules folder .* removed with that folder/],
  [["C:\\t\\a"], null],
])("picked %j: the review says %s", (picked, words) => {
  const confirmation = cleanConfirmation("cleanup", results, new Set(picked));
  render(<CleanConfirm goalLabel="Clean up" confirmation={confirmation} onCancel={vi.fn()} onClean={vi.fn()} />);
  const text = screen.getByRole("dialog").textContent!;
  if (words) expect(text).toMatch(words);
  else expect(text).not.toMatch(/Not counted in the sizes/);
});
