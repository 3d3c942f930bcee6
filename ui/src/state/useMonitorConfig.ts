// The disk monitor and auto-clean settings, mirrored from the host: replaced by each answer, never
// changed ahead of it, so a switch moves only once its command has answered. After a failed change
// they are read again: the host may hold a change it could not save, and it is in force.
import { useCallback, useEffect, useState } from "react";
import { errorText, stopListening, type Unlisten } from "../host/bridge";
import type { BackgroundHost } from "../host/host";
import type { MonitorConfig } from "../model/records";
import { retryHint } from "../model/settingsTexts";
import { tookChange, unsavedNotice } from "../model/unsavedSettings";
import { useLatest } from "./useLatest";

/** The auto-clean settings the page changes; the rest of `MonitorConfig` is the host's. */
export type AutoCleanChange = Partial<
  Pick<MonitorConfig, "autoCleanEnabled" | "autoCleanIntervalDays" | "autoCleanOnLowDisk" | "autoCleanBelowBytes">
>;

export interface MonitorConfigOptions {
  showError(text: string): void;
  /** The Keep List the host's auto-clean must honour. */
  keepPaths: string[];
  /** The first monitor settings the page reads, before the Keep List is first sent. */
  onFirstMonitorConfig(config: MonitorConfig): void;
}

/** `readLaunchAtLogin` shows start at login anew: the host may switch it along with a change here. */
export function useMonitorConfig(
  background: BackgroundHost | null,
  readLaunchAtLogin: () => Promise<void>,
  options: MonitorConfigOptions,
) {
  const [monitoring, setMonitoringState] = useState(false);
  const [monitorSettings, setMonitorSettings] = useState<MonitorConfig | null>(null);
  const [monitorReadError, setMonitorReadError] = useState("");
  const [autoCleanRunning, setAutoCleanRunning] = useState(false);
  // The error of a change the host holds but could not save; "" once a save has worked.
  const [unsavedError, setUnsavedError] = useState("");
  const latest = useLatest({ options, monitorSettings });

  /** Shows what the host holds after `failure`, and says whether the change is in force unsaved. */
  const afterFailure = useCallback(
    async (what: string, failure: unknown, refused: string) => {
      const shown = latest.current.monitorSettings;
      const error = errorText(failure);
      let held: MonitorConfig | null = null;
      try {
        held = await background!.monitorConfig();
      } catch (reread) {
        console.warn("Could not read monitor config:", reread);
      }
      if (held) {
        setMonitorSettings(held);
        setMonitoringState(held.monitorEnabled);
      }
      if (held && shown && tookChange(shown, held)) {
        setUnsavedError(error);
        return latest.current.options.showError(unsavedNotice(what, error));
      }
      latest.current.options.showError(`${refused}: ${error}${retryHint}`);
    },
    [background, latest],
  );

  useEffect(() => {
    if (!background) return;
    let live = true;
    background.monitorConfig().then(
      (config) => {
        if (!live) return;
        setMonitoringState(config.monitorEnabled);
        setMonitorSettings(config);
        latest.current.options.onFirstMonitorConfig(config);
      },
      (error: unknown) => {
        console.warn("Could not read monitor config:", error);
        if (live) setMonitorReadError(errorText(error));
      },
    );
    const stops: Promise<Unlisten>[] = [
      background.onMonitoringChanged((on) => {
        setMonitoringState(Boolean(on));
        void readLaunchAtLogin();
      }),
      background.onAutoCleanFinished(() => {
        setAutoCleanRunning(false);
        background.monitorConfig().then(
          (config) => live && setMonitorSettings(config),
          () => undefined,
        );
      }),
    ];
    return () => {
      live = false;
      stopListening(stops);
    };
  }, [background, readLaunchAtLogin, latest]);

  const setMonitoring = useCallback(
    async (on: boolean) => {
      if (!background) return;
      try {
        const config = await background.setMonitoring(on);
        setMonitoringState(config.monitorEnabled);
        setMonitorSettings((shown) => shown && config);
        setUnsavedError("");
      } catch (error) {
        return afterFailure("disk monitoring", error, "Couldn't change disk monitoring");
      }
      // The host turns start at login on together with monitoring.
      if (on) await readLaunchAtLogin();
    },
    [background, readLaunchAtLogin, afterFailure],
  );

  /** Lays the change over the settings as they are now and sends them whole, with the Keep List. */
  const updateAutoClean = useCallback(
    async (change: AutoCleanChange) => {
      const { monitorSettings: settings, options: now } = latest.current;
      if (!background || !settings) return;
      const merged = { ...settings, ...change };
      try {
        setMonitorSettings(
          await background.setAutoClean({
            enabled: Boolean(merged.autoCleanEnabled),
            intervalDays: merged.autoCleanIntervalDays,
            onLowDisk: Boolean(merged.autoCleanOnLowDisk),
            belowBytes: merged.autoCleanBelowBytes,
            keepPaths: now.keepPaths,
          }),
        );
        setUnsavedError("");
      } catch (error) {
        return afterFailure("automatic cleanup", error, "Couldn't change automatic cleanup");
      }
      // The host may have turned start at login on; show what the system now holds.
      await readLaunchAtLogin();
    },
    [background, readLaunchAtLogin, latest, afterFailure],
  );

  const runAutoCleanNow = async () => {
    if (!background) return;
    try {
      if (await background.runAutoCleanNow()) setAutoCleanRunning(true);
    } catch (error) {
      latest.current.options.showError(errorText(error));
    }
  };

  return {
    monitoring,
    monitorSettings,
    monitorReadError,
    unsavedError,
    autoCleanRunning,
    setMonitoring,
    updateAutoClean,
    runAutoCleanNow,
  };
}
