// Keyboard focus after a Keep List removal: it stays in the list rather than falling to the body;
// an entry the host cannot place is marked, and goes like any other.
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, test } from "vitest";
import { KeepListRow } from "./KeepListRow";

function KeptList({ initial }: { initial: string[] }) {
  const [paths, setPaths] = useState(initial);
  return <KeepListRow keepPaths={paths} onRemove={(path) => setPaths((now) => now.filter((p) => p !== path))} />;
}

const A = "C:\\Users\\ana\\A";
const B = "C:\\Users\\ana\\B";
const C = "C:\\Users\\ana\\C";

describe("Keep List Remove", () => {
  test.each([
    { removed: A, focused: B, why: "the next button" },
    { removed: B, focused: C, why: "the next button" },
    { removed: C, focused: B, why: "the one before, when the last goes" },
  ])("removing $removed by keyboard moves focus to $why", async ({ removed, focused }) => {
    const user = userEvent.setup();
    render(<KeptList initial={[A, B, C]} />);
    screen.getByRole("button", { name: `Stop keeping ${removed}` }).focus();
    await user.keyboard("{Enter}");
    expect(screen.queryByRole("button", { name: `Stop keeping ${removed}` })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: `Stop keeping ${focused}` }));
  });

  test("an entry the host cannot place is marked not understood, and can be removed", async () => {
    const user = userEvent.setup();
    const nas = "\\\\nas\\photos";
    render(<KeepListRow keepPaths={[A, nas]} unplaced={[nas]} onRemove={() => undefined} />);
    const marks = screen.getAllByText("Not understood");
    expect(marks).toHaveLength(1);
    expect(marks[0].closest("li")).toHaveTextContent(nas);
    expect(marks[0]).toHaveAttribute("title", expect.stringContaining("nothing is removed until you remove it"));
    render(<KeptList initial={[nas]} />);
    await user.click(screen.getAllByRole("button", { name: `Stop keeping ${nas}` }).at(-1)!);
    expect(screen.getAllByRole("button", { name: `Stop keeping ${nas}` })).toHaveLength(1);
  });

  test("removing the only entry moves focus to the empty list's text", async () => {
    const user = userEvent.setup();
    render(<KeptList initial={[A]} />);
    await user.click(screen.getByRole("button", { name: `Stop keeping ${A}` }));
    expect(document.activeElement).toBe(screen.getByText(/Nothing kept yet/));
  });
});
