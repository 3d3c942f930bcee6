// The services that run without the user (disk monitoring, start at login, auto-clean, the folder
// indexer), each mirrored from the host by a hook of its own, and handed to the views as one.
import { useEffect } from "react";
import { useHost } from "../host/HostContext";
import { useIndexing } from "./useIndexing";
import { useLoginItem } from "./useLoginItem";
import { useMonitorConfig, type MonitorConfigOptions } from "./useMonitorConfig";

export function useBackgroundStatus(options: MonitorConfigOptions) {
  const { background } = useHost();
  const { launchAtLogin, readLaunchAtLogin, setLaunchAtLogin, followSwitchOn } = useLoginItem(
    background,
    options.showError,
  );
  const monitor = useMonitorConfig(background, { readLaunchAtLogin, followSwitchOn }, options);
  const { indexing, setIndexing } = useIndexing(background, options.showError);

  // The host's auto-clean works with the page's Keep List: sent once the settings are known, and
  // again on every change of the list.
  const monitorLoaded = monitor.monitorSettings !== null;
  const { updateAutoClean } = monitor;
  const { keepPaths } = options;
  useEffect(() => {
    if (monitorLoaded) void updateAutoClean({});
  }, [monitorLoaded, keepPaths, updateAutoClean]);

  return { available: background !== null, launchAtLogin, setLaunchAtLogin, indexing, setIndexing, ...monitor };
}

export type BackgroundStatus = ReturnType<typeof useBackgroundStatus>;
