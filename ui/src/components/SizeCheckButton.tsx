import { useEffect, useRef, useState } from "react";
import { sizeCheckCommand, type RowFunctions } from "../model/resultsList";

const labelLifetimeMs = 2000;

interface SizeCheckButtonProps {
  path: string;
  name: string;
  isFile: boolean;
  fns: RowFunctions;
}

/** Copies a command that measures the path, so a size can be checked by hand; nothing when none can. */
export function SizeCheckButton({ path, name, isFile, fns }: SizeCheckButtonProps) {
  const [label, setLabel] = useState("Check");
  const timers = useRef<number[]>([]);
  useEffect(() => () => timers.current.forEach((t) => window.clearTimeout(t)), []);
  const command = sizeCheckCommand(path, fns.isWindows, isFile);
  if (command === null) return null;

  const copy = async () => {
    // Each click has its own timer; the first to end puts the label back.
    timers.current.push(window.setTimeout(() => setLabel("Check"), labelLifetimeMs));
    try {
      if (!navigator.clipboard) throw new Error("no clipboard");
      await navigator.clipboard.writeText(command);
      setLabel("Copied");
    } catch {
      setLabel("Copy failed, see tooltip");
    }
  };

  return (
    <button
      type="button"
      className="keep-path-btn"
      title={command}
      aria-label={`Copy command to check the size of ${name}`}
      onClick={(event) => {
        event.stopPropagation();
        void copy();
      }}
    >
      {label}
    </button>
  );
}
