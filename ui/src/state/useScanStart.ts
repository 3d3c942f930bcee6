// Starting a scan: with more than one disk the picker asks which to include first; the scan then
// runs with the settings and the Keep List as they stand, and reports into the shared state.
import { useCallback, type Dispatch } from "react";
import { errorText } from "../host/bridge";
import { useHost } from "../host/HostContext";
import { keepPathsOf, sessionKeys, type ScanSettings } from "../lib/storage";
import type { DiskPickerState, MainAction } from "./mainState";
import { useScanFlow } from "./useScanFlow";
import type { View } from "./views";

export interface ScanStartOptions {
  settings: ScanSettings;
  picker: DiskPickerState | null;
  dispatch: Dispatch<MainAction>;
  setView(view: View): void;
  showError(text: string): void;
}

export function useScanStart({ settings, picker, dispatch, setView, showError }: ScanStartOptions) {
  const host = useHost();
  const scan = useScanFlow({
    onStart() {
      dispatch({ type: "scanStarted" });
      sessionStorage.removeItem(sessionKeys.scanResults);
      sessionStorage.removeItem(sessionKeys.selectedPaths);
    },
    onResults(found) {
      dispatch({ type: "scanFinished", results: found });
    },
    onFailed(error) {
      const text = errorText(error);
      if (text !== "cancelled") {
        console.error("Scan failed:", error);
        showError(`Scan failed: ${text}`);
      }
      dispatch({ type: "scanFailed" });
    },
    onCancelled() {
      dispatch({ type: "scanCancelled" });
    },
  });

  const runScan = useCallback(() => {
    scan.runScan({
      skipNodeModules: settings.skipNodeModules !== false,
      scanSnapshots: settings.scanSnapshots === true,
      keepPaths: keepPathsOf(settings),
    });
  }, [scan, settings]);

  const startScanFlow = useCallback(async () => {
    // One scan at a time: while one runs, starting again shows it instead of racing it.
    if (scan.isRunning()) return setView("scanning");
    let volumes;
    try {
      volumes = await host.volumes();
    } catch (error) {
      console.error("Could not list disks:", error);
      return runScan();
    }
    if (volumes.length > 1) return dispatch({ type: "pickerOpened", volumes });
    runScan();
  }, [scan, host, runScan, setView, dispatch]);

  const startFromPicker = useCallback(async () => {
    if (!picker) return;
    dispatch({ type: "pickerClosed" });
    try {
      await host.selectVolumes([...picker.selected]);
    } catch (error) {
      console.error("Could not save disk selection:", error);
      showError(`Could not apply the disk selection: ${errorText(error)}`);
    }
    runScan();
  }, [picker, host, runScan, showError, dispatch]);

  return { progress: scan.progress, cancelScan: scan.cancelScan, startScanFlow, startFromPicker };
}
