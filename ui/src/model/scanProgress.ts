// What the scanning view shows, from the host's status and progress events.
import { scanStepTexts } from "./groups";
import type { ScanProgress } from "./records";

export interface ScanProgressState {
  statusText: string;
  currentPath: string;
  bytesChecked: number;
  stepIndex: number;
}

export const initialScanProgress: ScanProgressState = {
  statusText: "Initializing scanner...",
  currentPath: "",
  bytesChecked: 0,
  stepIndex: 0,
};

/** A known step text moves the counter forward only; any text becomes the headline. */
export function withStatus(state: ScanProgressState, text: string): ScanProgressState {
  const position = scanStepTexts.indexOf(text);
  return {
    ...state,
    statusText: text,
    stepIndex: position >= 0 ? Math.max(position, state.stepIndex) : state.stepIndex,
  };
}

export function withProgress(state: ScanProgressState, progress: ScanProgress): ScanProgressState {
  return {
    ...state,
    currentPath: progress.path ? progress.path : state.currentPath,
    bytesChecked: progress.bytesScanned ? progress.bytesScanned : state.bytesChecked,
  };
}

export interface StepDisplay {
  step: number;
  steps: number;
  percent: number;
  fillPercent: number;
}

/** The last step (local snapshots) only counts when the scan lists them. */
export function stepDisplay(stepIndex: number, scanSnapshots: boolean): StepDisplay {
  const steps = scanSnapshots ? scanStepTexts.length : scanStepTexts.length - 1;
  const shown = Math.min(stepIndex, steps - 1);
  const percent = Math.round((shown / steps) * 100);
  return { step: Math.min(shown + 1, steps), steps, percent, fillPercent: Math.max(percent, 3) };
}
