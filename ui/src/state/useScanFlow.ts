// Runs one scan at a time. Each scan is its own run: once cancelled or replaced, its events and
// its answer are dropped, and the next run waits for a cancelled run's answer before it starts,
// because the host clears its cancel flag when a scan starts and the old scan would run on.
import { useCallback, useRef, useState } from "react";
import type { ScanArgs } from "../host/commands";
import { useHost } from "../host/HostContext";
import type { ScanResults } from "../model/records";
import { useLatest } from "./useLatest";
import { initialScanProgress, withProgress, withStatus } from "../model/scanProgress";

interface ScanRun {
  cancelled: boolean;
  settled: Promise<void>;
}

export interface ScanFlowHandlers {
  onStart(): void;
  onResults(results: ScanResults): void;
  onFailed(error: unknown): void;
  onCancelled(): void;
}

export function useScanFlow(handlers: ScanFlowHandlers) {
  const host = useHost();
  const [progress, setProgress] = useState(initialScanProgress);
  const current = useRef<ScanRun | null>(null);
  const latest = useLatest(handlers);

  const isRunning = useCallback(() => current.current !== null && !current.current.cancelled, []);

  const runScan = useCallback(
    (args: ScanArgs) => {
      const previous = current.current;
      const run: ScanRun = { cancelled: false, settled: Promise.resolve() };
      current.current = run;
      const isCurrent = () => current.current === run && !run.cancelled;
      setProgress(initialScanProgress);
      latest.current.onStart();
      run.settled = (async () => {
        await previous?.settled;
        if (!isCurrent()) return;
        try {
          const results = await host.scan(args, {
            onStatus: (text) => isCurrent() && setProgress((p) => withStatus(p, text)),
            onProgress: (payload) => isCurrent() && setProgress((p) => withProgress(p, payload)),
          });
          if (isCurrent()) latest.current.onResults(results);
        } catch (error) {
          if (isCurrent()) latest.current.onFailed(error);
        } finally {
          if (current.current === run) current.current = null;
        }
      })();
    },
    [latest, host],
  );

  const cancelScan = useCallback(() => {
    if (current.current) current.current.cancelled = true;
    latest.current.onCancelled();
    host.cancelScan().catch((error: unknown) => console.error("Cancel scan failed:", error));
  }, [latest, host]);

  return { progress, isRunning, runScan, cancelScan };
}
