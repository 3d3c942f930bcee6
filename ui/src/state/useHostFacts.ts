// What the page reads of the host when it starts: the disk status (read again after each clean)
// and the program's version.
import { useCallback, useEffect, useState, type Dispatch } from "react";
import { useHost } from "../host/HostContext";
import type { MainAction } from "./mainState";

export function useDiskStatus(dispatch: Dispatch<MainAction>): () => Promise<void> {
  const host = useHost();
  const refreshDiskStatus = useCallback(async () => {
    try {
      dispatch({ type: "diskStatusRead", disk: await host.diskStatus() });
    } catch (error) {
      console.error("Failed to fetch disk status:", error);
    }
  }, [host, dispatch]);
  useEffect(() => {
    void refreshDiskStatus();
  }, [refreshDiskStatus]);
  return refreshDiskStatus;
}

/** Read once: the support mails, the updates card and the automatic update check need it. */
export function useAppVersion(): string {
  const host = useHost();
  const [version, setVersion] = useState("");
  useEffect(() => {
    void host.appVersion().then(setVersion);
  }, [host]);
  return version;
}
