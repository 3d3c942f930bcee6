// The Settings card that shows the running version and checks for, downloads and finishes updates.
import type { Updates } from "../../state/useUpdates";
import { SettingsCard, SettingsRow } from "./SettingsParts";

export function SoftwareUpdatesCard({ version, updates }: { version: string; updates: Updates }) {
  const { updateReady, checking, status } = updates;
  const below = updateReady ? `Version v${updateReady} is ready — restart to finish updating.` : status;
  return (
    <SettingsCard title="Software Updates">
      <SettingsRow
        title="App Version"
        description={version ? `You are currently running version v${version}.` : "Reading app version..."}
      >
        {updateReady ? (
          <button type="button" className="btn-clean" onClick={() => void updates.restartToUpdate()}>
            Restart to Update
          </button>
        ) : (
          <button type="button" className="btn-done" disabled={checking} onClick={() => void updates.checkForUpdates()}>
            {checking ? "Checking..." : "Check for Updates"}
          </button>
        )}
      </SettingsRow>
      {below && (
        <p className="settings-card-text update-status" role="status">
          {below}
        </p>
      )}
    </SettingsCard>
  );
}
