// The Settings card that shows the running version and checks for, downloads and finishes updates.
import type { Updates } from "../state/useUpdates";

export function SoftwareUpdatesCard({ version, updates }: { version: string; updates: Updates }) {
  const { updateReady, checking, status } = updates;
  const below = updateReady ? `Version v${updateReady} is ready — restart to finish updating.` : status;
  return (
    <section className="settings-card" aria-label="Software Updates">
      <h2 className="settings-card-title">Software Updates</h2>
      <div className="settings-row">
        <div className="settings-row-label">
          <span className="settings-row-title">App Version</span>
          <span className="settings-row-desc">
            {version ? `You are currently running version v${version}.` : "Reading app version..."}
          </span>
        </div>
        {updateReady ? (
          <button type="button" className="btn-clean" onClick={() => void updates.restartToUpdate()}>
            Restart to Update
          </button>
        ) : (
          <button type="button" className="btn-done" disabled={checking} onClick={() => void updates.checkForUpdates()}>
            {checking ? "Checking..." : "Check for Updates"}
          </button>
        )}
      </div>
      {below && (
        <p className="settings-card-text update-status" role="status">
          {below}
        </p>
      )}
    </section>
  );
}
