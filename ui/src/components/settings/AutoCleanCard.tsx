// Automatic cleanup: the switch, how often, the low-space trigger, and the last run with Run Now.
import type { MonitorConfig } from "../../model/records";
import {
  intervalChoices,
  lastAutoCleanText,
  thresholdChoiceOf,
  thresholdChoices,
  thresholdText,
} from "../../model/settingsTexts";
import type { BackgroundStatus } from "../../state/useBackgroundStatus";
import { ChoiceGroup, SettingsCard, SettingsRow, Switch } from "./SettingsParts";

const intervals = intervalChoices.map(({ label, days }) => ({ label, value: days }));
const thresholds = thresholdChoices.map(({ label, bytes }) => ({ label, value: bytes }));

interface AutoCleanCardProps {
  config: MonitorConfig;
  background: BackgroundStatus;
}

export function AutoCleanCard({ config, background }: AutoCleanCardProps) {
  const update = background.updateAutoClean;
  const enabled = Boolean(config.autoCleanEnabled);
  return (
    <SettingsCard
      title="Automatic Cleanup"
      text="Only clears caches that rebuild themselves. AI models, projects, agent sessions, downloads, the Recycle Bin and your own files are never touched automatically, and apps that are open are skipped. Your Keep List always applies."
    >
      <SettingsRow
        title="Clean Up Automatically"
        description="Runs in the background while Kelpa is in the system tray. Enabling this also turns on launch at login."
      >
        <Switch
          label="Clean up automatically"
          checked={enabled}
          onChange={(on) => void update({ autoCleanEnabled: on })}
        />
      </SettingsRow>
      {enabled && (
        <SettingsRow title="How Often">
          <ChoiceGroup
            label="How often"
            choices={intervals}
            current={config.autoCleanIntervalDays}
            onChoose={(days) => void update({ autoCleanIntervalDays: days })}
          />
        </SettingsRow>
      )}
      {enabled && (
        <SettingsRow
          title="Also When Space Runs Low"
          description={`Cleans as soon as free space drops below ${thresholdText(config.autoCleanBelowBytes)}, at most every 6 hours.`}
        >
          <Switch
            label="Also clean when space runs low"
            checked={Boolean(config.autoCleanOnLowDisk)}
            onChange={(on) => void update({ autoCleanOnLowDisk: on })}
          />
        </SettingsRow>
      )}
      {enabled && config.autoCleanOnLowDisk && (
        <SettingsRow title="Low Space Means Under">
          <ChoiceGroup
            label="Low space threshold"
            choices={thresholds}
            current={thresholdChoiceOf(config.autoCleanBelowBytes)?.bytes ?? config.autoCleanBelowBytes}
            onChoose={(bytes) => void update({ autoCleanBelowBytes: bytes })}
          />
        </SettingsRow>
      )}
      <SettingsRow
        title="Last Automatic Cleanup"
        description={lastAutoCleanText(config, background.autoCleanRunning)}
        liveDescription
      >
        <button
          type="button"
          className="btn-done"
          disabled={background.autoCleanRunning}
          onClick={() => void background.runAutoCleanNow()}
        >
          Run Now
        </button>
      </SettingsRow>
    </SettingsCard>
  );
}
