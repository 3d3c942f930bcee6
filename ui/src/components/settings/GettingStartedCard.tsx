// The tour replayed from Settings.
import { SettingsCard, SettingsRow } from "./SettingsParts";

export function GettingStartedCard({ onStartTour }: { onStartTour: () => void }) {
  return (
    <SettingsCard title="Getting Started">
      <SettingsRow
        title="Take the tour"
        description="A one-minute walkthrough of scanning, the three goals, and how cleaning keeps your files safe."
      >
        <button type="button" className="btn-done" onClick={onStartTour}>
          Start Tour
        </button>
      </SettingsRow>
    </SettingsCard>
  );
}
