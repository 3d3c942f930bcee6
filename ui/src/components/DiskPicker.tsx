import { formatBytes } from "../lib/format";
import type { Volume } from "../model/records";
import { Checkbox } from "./Checkbox";
import { Modal } from "./Modal";
import type { DiskPickerState } from "../state/mainState";

interface DiskPickerProps {
  picker: DiskPickerState;
  onToggle: (path: string) => void;
  onClose: () => void;
  onStart: () => void;
}

function volumeMeta(volume: Volume): string {
  const kind = volume.isStartup ? "Startup disk — always scanned" : volume.isExternal ? "External" : "Internal";
  return `${kind} — ${volume.path}`;
}

export function DiskPicker({ picker, onToggle, onClose, onStart }: DiskPickerProps) {
  return (
    <Modal title="Which disks should Kelpa scan?" className="volume-picker" onClose={onClose}>
      <p className="clean-confirm-note">
        Your startup disk is always scanned. Other drives are left untouched unless you include them here — scanning an
        external drive can take much longer.
      </p>
      <div className="clean-confirm-list">
        {picker.volumes.map((volume) => (
          <label key={volume.path} className={`volume-row${volume.isStartup ? " locked" : ""}`}>
            <Checkbox
              checked={volume.isStartup || picker.selected.has(volume.path)}
              disabled={volume.isStartup}
              onChange={() => onToggle(volume.path)}
              inputClassName="volume-row-input"
            />
            <span className="volume-row-text">
              <span className="volume-row-name">{volume.name}</span>
              <span className="volume-row-meta">{volumeMeta(volume)}</span>
            </span>
            {volume.total > 0 && <span className="volume-row-free">{formatBytes(volume.free)} free</span>}
          </label>
        ))}
      </div>
      <div className="clean-confirm-actions">
        <button type="button" className="btn-done" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="btn-clean" onClick={onStart}>
          Start Scan
        </button>
      </div>
    </Modal>
  );
}
