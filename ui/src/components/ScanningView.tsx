import { formatBytes } from "../lib/format";
import { stepDisplay, type ScanProgressState } from "../model/scanProgress";
import { Icon } from "./icons";

interface ScanningViewProps {
  progress: ScanProgressState;
  scanSnapshots: boolean;
  onCancel: () => void;
}

export function ScanningView({ progress, scanSnapshots, onCancel }: ScanningViewProps) {
  const { step, steps, percent, fillPercent } = stepDisplay(progress.stepIndex, scanSnapshots);
  return (
    <div className="scanning-layout">
      <div className="radar-container" aria-hidden="true">
        <div className="radar-circle" />
        <div className="radar-circle" />
        <div className="radar-circle" />
        <div className="radar-scanner" />
        <div className="radar-center-icon">
          <Icon name="magnifier" size={22} />
        </div>
      </div>
      <h2 className="scanning-headline">{progress.statusText}</h2>
      <div className="scanning-path" title={progress.currentPath}>
        {progress.currentPath || "Ready to scan files..."}
      </div>
      <div className="scan-progress-block">
        <div
          className="scan-progress-bar-container"
          role="progressbar"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent}
          aria-label="Scan progress"
        >
          <div className="scan-progress-bar-fill" style={{ width: `${fillPercent}%` }} />
        </div>
        <div className="scan-progress-meta">
          Step {step} of {steps} · {formatBytes(progress.bytesChecked)} checked
        </div>
      </div>
      <button type="button" className="btn-done scan-cancel" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}
