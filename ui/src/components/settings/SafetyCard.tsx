// The limits of scanning and removal: the fixed user-folder rule, the switches of the scan
// settings, and the Keep List.
import type { ScanSettings } from "../../lib/storage";
import { keepPathsOf } from "../../lib/storage";
import { KeepListRow } from "../KeepListRow";
import { SettingsCard, SettingsRow, Switch, SwitchRow } from "./SettingsParts";

export type SafetySwitch = "skipNodeModules" | "ignoreSystemWriteFailures" | "scanSnapshots";

interface SafetyCardProps {
  settings: ScanSettings;
  onSwitch: (field: SafetySwitch, on: boolean) => void;
  onUnkeep: (path: string) => void;
  /** Keep List entries the host cannot place. */
  unplacedKeepPaths?: readonly string[];
}

export function SafetyCard({ settings, onSwitch, onUnkeep, unplacedKeepPaths }: SafetyCardProps) {
  const on = (field: SafetySwitch, fallback: boolean) =>
    typeof settings[field] === "boolean" ? (settings[field] as boolean) : fallback;
  return (
    <SettingsCard
      title="Kelpa Safety Guidelines"
      text="Configure safety limits for scanning and deletion. These settings apply to every scan and every clean."
    >
      <SettingsRow
        title="Stays inside your user folder"
        description={
          <>
            Kelpa only removes files inside your user folder (e.g. <code>C:\Users\username</code>), Windows Temp, and
            drives you chose to scan. Windows system files are never touched.
          </>
        }
      >
        <span className="settings-badge-always">Always on</span>
      </SettingsRow>
      <SwitchRow
        title="Skip Node Modules & Git Repositories"
        description={
          <>
            Kelpa does not look inside <code>.git</code> folders (a project&apos;s history) or <code>node_modules</code>{" "}
            folders (its installed packages) when it measures caches and looks for large and old files: nothing inside
            them is offered as a cache or a large file, and their size is not counted. A folder you clean that holds one
            still removes it with the rest; the review before the clean names such folders.
          </>
        }
        checked={on("skipNodeModules", true)}
        onChange={(value) => onSwitch("skipNodeModules", value)}
      />
      <SwitchRow
        title="Ignore System Write Failures"
        description="When something cannot be removed, Kelpa leaves it in place, cleans the rest and lists what it left. Turned off, a clean stops at the first thing it cannot remove."
        checked={on("ignoreSystemWriteFailures", true)}
        onChange={(value) => onSwitch("ignoreSystemWriteFailures", value)}
      />
      <KeepListRow keepPaths={keepPathsOf(settings)} unplaced={unplacedKeepPaths} onRemove={onUnkeep} />
      <SettingsRow
        title={
          <>
            Scan Restore Points <span className="settings-badge-admin">Admin required</span>
          </>
        }
        description="Off by default. When enabled, scans reveal Windows restore points / shadow copies you can reclaim. Removing them needs administrator access: Kelpa must be running as administrator, otherwise they are shown as read-only."
      >
        <Switch
          label="Scan Restore Points"
          checked={on("scanSnapshots", false)}
          onChange={(value) => onSwitch("scanSnapshots", value)}
        />
      </SettingsRow>
    </SettingsCard>
  );
}
