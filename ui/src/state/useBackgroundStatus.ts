// The monitoring flag and the indexer's status that the header and the dashboard show,
// mirrored from the host: replaced by each answer, never changed ahead of it.
import { useCallback, useEffect, useState } from "react";
import { errorText, type Unlisten } from "../host/bridge";
import { useHost } from "../host/HostContext";
import type { PrescanStatus } from "../model/records";

export const initialIndexing: PrescanStatus = {
  enabled: true,
  active: false,
  indexedDirs: 0,
  lastRunAt: 0,
  currentPath: "",
};

const statusRereadMs = 60_000;

export function useBackgroundStatus(showError: (text: string) => void) {
  const { background } = useHost();
  const [monitoring, setMonitoringState] = useState(false);
  const [indexing, setIndexing] = useState<PrescanStatus>(initialIndexing);

  useEffect(() => {
    if (!background) return;
    let live = true;
    const readPrescan = () =>
      background.prescanStatus().then(
        (status) => live && setIndexing(status),
        () => undefined,
      );
    background.monitorConfig().then(
      (config) => live && setMonitoringState(config.monitorEnabled),
      (error: unknown) => console.warn("Could not read monitor config:", error),
    );
    const stops: Promise<Unlisten>[] = [
      background.onMonitoringChanged((on) => setMonitoringState(Boolean(on))),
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
  }, [background]);

  const setMonitoring = useCallback(
    async (on: boolean) => {
      if (!background) return;
      try {
        const config = await background.setMonitoring(on);
        setMonitoringState(config.monitorEnabled);
      } catch (error) {
        showError(
          `Couldn't change disk monitoring: ${errorText(error)}. Try again, or restart Kelpa if it keeps failing.`,
        );
      }
    },
    [background, showError],
  );

  return { monitoring, indexing, setMonitoring };
}
