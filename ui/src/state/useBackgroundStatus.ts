// The monitoring flag and the indexer's status that the header and the dashboard show,
// mirrored from the host: replaced by each answer, never changed ahead of it.
import { useCallback, useEffect, useState } from "react";
import { errorText, inAppHost, invoke, listen, type Unlisten } from "../host/bridge";
import type { MonitorConfig, PrescanStatus } from "../model/records";

export const initialIndexing: PrescanStatus = { enabled: true, active: false, indexedDirs: 0, currentPath: "" };

const statusRereadMs = 60_000;

export function useBackgroundStatus(showError: (text: string) => void) {
  const [monitoring, setMonitoringState] = useState(false);
  const [indexing, setIndexing] = useState<PrescanStatus>(initialIndexing);

  useEffect(() => {
    if (!inAppHost()) return;
    let live = true;
    const stops: Promise<Unlisten>[] = [];
    const readPrescan = () =>
      invoke<PrescanStatus>("get_prescan_status").then(
        (status) => live && setIndexing(status),
        () => undefined,
      );
    invoke<MonitorConfig>("get_monitor_config").then(
      (config) => live && setMonitoringState(config.monitorEnabled),
      (error) => console.warn("Could not read monitor config:", error),
    );
    stops.push(listen<boolean>("monitor-config-changed", (on) => setMonitoringState(Boolean(on))));
    readPrescan();
    stops.push(
      listen<boolean>("prescan-active", (active) => {
        setIndexing((prev) => ({ ...prev, active: Boolean(active) }));
        if (!active) readPrescan();
      }),
    );
    stops.push(
      listen<{ path: string; indexed: number }>("prescan-progress", ({ path, indexed }) =>
        setIndexing((prev) => ({ ...prev, active: true, currentPath: path, indexedDirs: indexed })),
      ),
    );
    const timer = window.setInterval(readPrescan, statusRereadMs);
    return () => {
      live = false;
      window.clearInterval(timer);
      for (const stop of stops) stop.then((unlisten) => unlisten(), () => undefined);
    };
  }, []);

  const setMonitoring = useCallback(
    async (on: boolean) => {
      try {
        const config = await invoke<MonitorConfig>("set_monitor_config", { enabled: on });
        setMonitoringState(config.monitorEnabled);
      } catch (error) {
        showError(`Couldn't change disk monitoring: ${errorText(error)}. Try again, or restart Kelpa if it keeps failing.`);
      }
    },
    [showError],
  );

  return { monitoring, indexing, setMonitoring };
}
