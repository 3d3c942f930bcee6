// The question before the Recycle Bin is emptied: everything in it goes for good, not only what
// this clean put there.
import type { BinRow } from "../model/recycleBin";
import { ConfirmActions } from "./CleanDialogs";
import { Modal } from "./Modal";

interface EmptyBinConfirmProps {
  rows: BinRow[];
  onCancel: () => void;
  onEmpty: () => void;
}

export function EmptyBinConfirm({ rows, onCancel, onEmpty }: EmptyBinConfirmProps) {
  return (
    <Modal title="Empty the Recycle Bin?" onClose={onCancel}>
      <p className="clean-confirm-note">
        <b>Everything in the Recycle Bin is deleted for good,</b> including items that were there before this clean.
        None of it can be restored afterwards.
      </p>
      <div className="clean-confirm-list">
        {rows.map((row) => (
          <div key={row.label} className="clean-confirm-row">
            <span className="clean-confirm-row-label">{row.label}</span>
            <span className="clean-confirm-row-size">{row.amount}</span>
          </div>
        ))}
      </div>
      {rows.length > 1 && <p className="clean-confirm-note">Anything put there since the last scan goes too.</p>}
      <ConfirmActions cleanLabel="Empty Recycle Bin" onCancel={onCancel} onClean={onEmpty} />
    </Modal>
  );
}
