// The disk monitor and auto-clean settings, mirrored from the host: replaced by each answer, never
// changed ahead of it, so a switch moves only once its command has answered. After a failed change
// they are read again: the host may hold a change it could not save, and it is in force.
import { useCallback, useEffect, useState } from "react";
import { errorText, stopListening, type Unlisten } from "../host/bridge";
import type { BackgroundHost } from "../host/host";
import type { MonitorConfig } from "../model/records";
import { loginNotice, retryHint } from "../model/settingsTexts";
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

/** How the settings here reach start at login, which the host may switch along with them. */
export interface LoginFollow {
  /** Shows start at login anew. */
  readLaunchAtLogin(): Promise<void>;
  /** Turns start at login on after a switch-on; answers why it stays off, or "". */
  followSwitchOn(): Promise<string>;
}

export function useMonitorConfig(
  background: BackgroundHost | null,
  { readLaunchAtLogin, followSwitchOn }: LoginFollow,
  options: MonitorConfigOptions,
) {
  const [monitoring, setMonitoringState] = useState(false);
  const [monitorSettings, setMonitorSettings] = useState<MonitorConfig | null>(null);
  const [monitorReadError, setMonitorReadError] = useState("");
  const [autoCleanRunning, setAutoCleanRunning] = useState(false);
  // The error of a change the host holds but could not save; "" once a save has worked.
  const [unsavedError, setUnsavedError] = useState("");
  const latest = useLatest({ options, monitorSettings });

  /**
   * Shows what the host holds after `failure`, and says whether the change is in force unsaved.
   * `switchedOn` tells whether what it holds is a switch-on, which start at login follows.
   */
  const afterFailure = useCallback(
    async (what: string, failure: unknown, refused: string, switchedOn: (held: MonitorConfig) => boolean) => {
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
        const loginError = switchedOn(held) ? await followSwitchOn() : "";
        return latest.current.options.showError(unsavedNotice(what, error, loginError));
      }
      latest.current.options.showError(`${refused}: ${error}${retryHint}`);
    },
    [background, latest, followSwitchOn],
  );

  const afterSwitchOn = useCallback(async () => {
    const loginError = await followSwitchOn();
    if (loginError) latest.current.options.showError(loginNotice(loginError));
  }, [followSwitchOn, latest]);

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
        return afterFailure(
          "disk monitoring",
          error,
          "Couldn't change disk monitoring",
          (held) => on && held.monitorEnabled,
        );
      }
      if (on) await afterSwitchOn();
    },
    [background, afterSwitchOn, afterFailure],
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
        const switchedOn = (held: MonitorConfig) => change.autoCleanEnabled === true && held.autoCleanEnabled;
        return afterFailure("automatic cleanup", error, "Couldn't change automatic cleanup", switchedOn);
      }
      if (change.autoCleanEnabled === true) return afterSwitchOn();
      // The host may have turned start at login on; show what the system now holds.
      await readLaunchAtLogin();
    },
    [background, readLaunchAtLogin, latest, afterFailure, afterSwitchOn],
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
