// The dialogs over the main view, in their stacking order: the clean's confirmation, the
// running-apps warning, the disk picker and the question before the Recycle Bin is emptied.
import { goalByKey } from "../model/groups";
import type { BinRow } from "../model/recycleBin";
import type { DiskPickerState } from "../state/mainState";
import type { useMainClean } from "../state/useMainClean";
import { CleanConfirm, ExplorerCleanConfirm, RunningAppsWarning } from "./CleanDialogs";
import { DiskPicker } from "./DiskPicker";
import { EmptyBinConfirm } from "./EmptyBinConfirm";

interface MainDialogsProps {
  cleanFlow: ReturnType<typeof useMainClean>;
  picker: DiskPickerState | null;
  binRows: BinRow[];
  onPickerToggle: (path: string) => void;
  onPickerClose: () => void;
  onPickerStart: () => void;
}

/** Whether one of these dialogs is open: what lies behind it can be neither clicked nor reached with Tab. */
export function isDialogOpen(cleanFlow: MainDialogsProps["cleanFlow"], picker: DiskPickerState | null): boolean {
  return Boolean(cleanFlow.confirmation || cleanFlow.warning || picker || cleanFlow.askingEmptyBin);
}

export function MainDialogs({ cleanFlow, picker, binRows, ...props }: MainDialogsProps) {
  const { confirmation, warning } = cleanFlow;
  return (
    <>
      {confirmation?.source === "explorer" && (
        <ExplorerCleanConfirm
          confirmation={confirmation}
          onCancel={cleanFlow.closeConfirmation}
          onClean={cleanFlow.confirm}
        />
      )}
      {confirmation?.source === "results" && (
        <CleanConfirm
          goalLabel={goalByKey(confirmation.goal)!.label}
          confirmation={confirmation}
          onCancel={cleanFlow.closeConfirmation}
          onClean={cleanFlow.confirm}
        />
      )}
      {warning && (
        <RunningAppsWarning
          apps={warning.apps}
          checking={warning.checking}
          onCancel={cleanFlow.closeWarning}
          onCheckAgain={cleanFlow.checkAgain}
        />
      )}
      {picker && (
        <DiskPicker
          picker={picker}
          onToggle={props.onPickerToggle}
          onClose={props.onPickerClose}
          onStart={props.onPickerStart}
        />
      )}
      {cleanFlow.askingEmptyBin && (
        <EmptyBinConfirm rows={binRows} onCancel={cleanFlow.cancelEmptyBin} onEmpty={() => void cleanFlow.emptyBin()} />
      )}
    </>
  );
}
