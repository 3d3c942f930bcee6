// The services that run without the user (disk monitoring, start at login, auto-clean, the folder
// indexer), mirrored from the host: replaced by each answer, never changed ahead of it, so a
// switch moves only once its command has answered.
import { useCallback, useEffect, useState } from "react";
import { errorText, type Unlisten } from "../host/bridge";
import { useHost } from "../host/HostContext";
import type { BackgroundHost } from "../host/host";
import type { MonitorConfig, PrescanStatus } from "../model/records";
import { useLatest } from "./useLatest";

export const initialIndexing: PrescanStatus = {
  enabled: true,
  active: false,
  indexedDirs: 0,
  lastRunAt: 0,
  currentPath: "",
};

/** The auto-clean settings the page changes; the rest of `MonitorConfig` is the host's. */
export type AutoCleanChange = Partial<
  Pick<MonitorConfig, "autoCleanEnabled" | "autoCleanIntervalDays" | "autoCleanOnLowDisk" | "autoCleanBelowBytes">
>;

const statusRereadMs = 60_000;

const retryHint = ". Try again, or restart Kelpa if it keeps failing.";

interface BackgroundOptions {
  showError(text: string): void;
  /** The Keep List the host's auto-clean must honour. */
  keepPaths: string[];
  /** The first monitor settings the page reads, before the Keep List is first sent. */
  onFirstMonitorConfig(config: MonitorConfig): void;
}

/** A failed read keeps the state shown before. */
function readLoginItem(background: BackgroundHost, set: (on: boolean) => void): Promise<void> {
  return background
    .launchAtLogin()
    .then(set, (error: unknown) => console.warn("Could not read launch-at-login state:", error));
}

export function useBackgroundStatus(options: BackgroundOptions) {
  const { background } = useHost();
  const [monitoring, setMonitoringState] = useState(false);
  const [launchAtLogin, setLaunchAtLoginState] = useState(false);
  const [monitorSettings, setMonitorSettings] = useState<MonitorConfig | null>(null);
  const [monitorReadError, setMonitorReadError] = useState("");
  const [autoCleanRunning, setAutoCleanRunning] = useState(false);
  const [indexing, setIndexing] = useState<PrescanStatus>(initialIndexing);
  const latest = useLatest({ options, monitorSettings });

  const readLaunchAtLogin = useCallback(
    async () => background && readLoginItem(background, setLaunchAtLoginState),
    [background],
  );

  useEffect(() => {
    if (!background) return;
    let live = true;
    const readPrescan = () =>
      background.prescanStatus().then(
        (status) => live && setIndexing(status),
        () => undefined,
      );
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
    void readLoginItem(background, setLaunchAtLoginState);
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
      background.onPrescanActive((active) => {
        setIndexing((prev) => ({ ...prev, active: Boolean(active) }));
        if (!active) void readPrescan();
      }),
      background.onPrescanProgress(({ path, indexed }) =>
        setIndexing((prev) => ({ ...prev, active: true, currentPath: path, indexedDirs: indexed })),
      ),
    ];
    void readPrescan();
    const timer = window.setInterval(readPrescan, statusRereadMs);
    return () => {
      live = false;
      window.clearInterval(timer);
      for (const stop of stops)
        stop.then(
          (unlisten) => unlisten(),
          () => undefined,
        );
    };
  }, [background, readLaunchAtLogin, latest]);

  const showError = (text: string) => latest.current.options.showError(text);

  const setMonitoring = useCallback(
    async (on: boolean) => {
      if (!background) return;
      try {
        const config = await background.setMonitoring(on);
        setMonitoringState(config.monitorEnabled);
      } catch (error) {
        return latest.current.options.showError(`Couldn't change disk monitoring: ${errorText(error)}${retryHint}`);
      }
      // The host turns start at login on together with monitoring.
      if (on) await readLaunchAtLogin();
    },
    [background, readLaunchAtLogin, latest],
  );

  const setLaunchAtLogin = async (on: boolean) => {
    if (!background) return;
    try {
      await background.setLaunchAtLogin(on);
      setLaunchAtLoginState(on);
    } catch (error) {
      showError(`Couldn't change launch at login: ${errorText(error)}. Check Startup apps in Windows Settings.`);
    }
  };

  const setIndexingEnabled = async (on: boolean) => {
    if (!background) return;
    try {
      setIndexing(await background.setPrescanEnabled(on));
    } catch (error) {
      showError(`Couldn't change background indexing: ${errorText(error)}${retryHint}`);
    }
  };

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
      } catch (error) {
        return now.showError(`Couldn't change automatic cleanup: ${errorText(error)}${retryHint}`);
      }
      // The host may have turned start at login on; show what the system now holds.
      await readLaunchAtLogin();
    },
    [background, readLaunchAtLogin, latest],
  );

  const runAutoCleanNow = async () => {
    if (!background) return;
    try {
      if (await background.runAutoCleanNow()) setAutoCleanRunning(true);
    } catch (error) {
      showError(errorText(error));
    }
  };

  return {
    available: background !== null,
    monitoring,
    launchAtLogin,
    monitorSettings,
    monitorReadError,
    autoCleanRunning,
    indexing,
    setMonitoring,
    setLaunchAtLogin,
    setIndexing: setIndexingEnabled,
    updateAutoClean,
    runAutoCleanNow,
  };
}

export type BackgroundStatus = ReturnType<typeof useBackgroundStatus>;
