// Software updates as the page drives them: the automatic attempt (10 s after the version is known,
// then every six hours, at most once in 24 hours, silent), the manual check with its status text,
// the floating notice once a release is installed, and the restart that finishes it.
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../host/bridge";
import type { UpdaterHost } from "../host/host";
import { readUpdateCheck, writeUpdateCheckField } from "../lib/storage";
import { attemptDue, attemptIntervalMs, downloadStatus, firstAttemptDelayMs } from "../model/updates";

export interface UpdateNotice {
  version: string;
  ready: boolean;
}

export interface Updates {
  /** The release installed during this run, waiting for a restart. */
  updateReady: string | null;
  notice: UpdateNotice | null;
  checking: boolean;
  status: string;
  checkForUpdates(): Promise<void>;
  restartToUpdate(): Promise<void>;
  dismissNotice(): void;
}

export function useUpdates(updater: UpdaterHost | null, version: string): Updates {
  const [updateReady, setUpdateReady] = useState<string | null>(null);
  const [notice, setNotice] = useState<UpdateNotice | null>(null);
  const [checking, setChecking] = useState(false);
  const [status, setStatus] = useState("");

  useEffect(() => {
    if (!updater || !version) return;
    let gone = false;
    const attempt = async () => {
      try {
        if (!attemptDue(readUpdateCheck(), Date.now())) return;
        // Stored first, so a failed check counts as an attempt too.
        writeUpdateCheckField("lastCheckedAt", Date.now());
        const offer = await updater.check();
        if (!offer || offer.version === readUpdateCheck().dismissedVersion) return;
        await updater.downloadAndInstall(offer.version, () => {});
        if (gone) return;
        setUpdateReady(offer.version);
        setNotice({ version: offer.version, ready: true });
      } catch (error) {
        // Silent by design: the next due attempt tries again.
        console.warn("Automatic update check failed:", error);
      }
    };
    const first = window.setTimeout(() => void attempt(), firstAttemptDelayMs);
    const every = window.setInterval(() => void attempt(), attemptIntervalMs);
    return () => {
      gone = true;
      window.clearTimeout(first);
      window.clearInterval(every);
    };
  }, [updater, version]);

  const checkForUpdates = useCallback(async () => {
    if (!updater) return;
    setChecking(true);
    setStatus("");
    try {
      const offer = await updater.check();
      if (!offer) {
        setStatus(`You are running the latest version (v${version}).`);
        return;
      }
      setStatus(downloadStatus(offer.version, 0, 0));
      let total = 0;
      let downloaded = 0;
      await updater.downloadAndInstall(offer.version, (event) => {
        if (event.event === "Started") {
          total = event.data.contentLength ?? 0;
        } else if (event.event === "Progress") {
          downloaded += event.data.chunkLength;
          if (total > 0) setStatus(downloadStatus(offer.version, downloaded, total));
        }
      });
      setStatus("");
      setUpdateReady(offer.version);
    } catch (error) {
      setStatus(`Could not check for updates: ${errorText(error)}`);
    } finally {
      setChecking(false);
    }
  }, [updater, version]);

  const restartToUpdate = useCallback(async () => {
    try {
      await updater?.restart();
    } catch (error) {
      console.warn("Restart failed:", error);
    }
  }, [updater]);

  const dismissNotice = useCallback(() => {
    if (notice) writeUpdateCheckField("dismissedVersion", notice.version);
    setNotice(null);
  }, [notice]);

  return { updateReady, notice, checking, status, checkForUpdates, restartToUpdate, dismissNotice };
}
