// Start at login as the system holds it: read at start, again whenever the host may have turned it
// on together with monitoring or auto-clean, and switched only once the host has answered.
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../host/bridge";
import type { BackgroundHost } from "../host/host";
import { useLatest } from "./useLatest";

/** A failed read keeps the state shown before. */
function readLoginItem(background: BackgroundHost, set: (on: boolean) => void): Promise<void> {
  return background
    .launchAtLogin()
    .then(set, (error: unknown) => console.warn("Could not read launch-at-login state:", error));
}

export function useLoginItem(background: BackgroundHost | null, showError: (text: string) => void) {
  const [launchAtLogin, setLaunchAtLoginState] = useState(false);
  const latest = useLatest(showError);

  const readLaunchAtLogin = useCallback(async () => {
    if (background) await readLoginItem(background, setLaunchAtLoginState);
  }, [background]);

  useEffect(() => {
    if (background) void readLoginItem(background, setLaunchAtLoginState);
  }, [background]);

  const setLaunchAtLogin = async (on: boolean) => {
    if (!background) return;
    try {
      await background.setLaunchAtLogin(on);
      setLaunchAtLoginState(on);
    } catch (error) {
      latest.current(`Couldn't change launch at login: ${errorText(error)}. Check Startup apps in Windows Settings.`);
    }
  };

  return { launchAtLogin, readLaunchAtLogin, setLaunchAtLogin };
}
