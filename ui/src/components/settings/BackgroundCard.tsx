// Disk monitoring, start at login and the folder indexer.
import type { BackgroundStatus } from "../../state/useBackgroundStatus";
import { SettingsCard, SwitchRow } from "./SettingsParts";

const indexerText =
  "While Kelpa is idle it quietly measures your folder sizes in short bursts, at the lowest priority the Windows scheduler offers, so Explore Disk opens instantly instead of making you wait. Read-only, pauses during scans, and eases off on battery.";

export function BackgroundCard({ background }: { background: BackgroundStatus }) {
  const measured = background.indexing.indexedDirs;
  return (
    <SettingsCard title="Background">
      <SwitchRow
        title="Monitor Disk Space in Background"
        description="Closing the window keeps Kelpa running in the system tray and alerts you when free space drops below 1 GB. Enabling this also turns on launch at login."
        checked={background.monitoring}
        onChange={(on) => void background.setMonitoring(on)}
      />
      <SwitchRow
        title="Launch Kelpa at Login"
        description="Starts Kelpa hidden in the system tray when you log in, so disk monitoring is always on."
        checked={background.launchAtLogin}
        onChange={(on) => void background.setLaunchAtLogin(on)}
      />
      <SwitchRow
        title="Measure Folders Ahead of Time"
        description={
          measured > 0 ? `${indexerText} ${measured.toLocaleString()} folders measured so far.` : indexerText
        }
        checked={background.indexing.enabled}
        onChange={(on) => void background.setIndexing(on)}
      />
    </SettingsCard>
  );
}
