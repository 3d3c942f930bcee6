// What the page reads of the host when it starts: the disk status (read again after each clean),
// the program's version and the settings it had to reset.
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

/**
 * The kept copies of the settings files the program could not read at this start. Read once: the
 * program names them only at the start that found them, and the page says so until dismissed.
 */
export function useUnreadableSettings(): { kept: string[]; dismiss: () => void } {
  const host = useHost();
  const [kept, setKept] = useState<string[]>([]);
  useEffect(() => {
    let live = true;
    host.unreadableSettings().then(
      (paths) => live && setKept(paths),
      (error) => console.error("Could not read which settings were reset:", error),
    );
    return () => {
      live = false;
    };
  }, [host]);
  const dismiss = useCallback(() => setKept([]), []);
  return { kept, dismiss };
}
