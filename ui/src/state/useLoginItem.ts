// Start at login as the system holds it: read at start, again whenever the host may have turned it
// on together with monitoring or auto-clean, and switched only once the host has answered.
import { useCallback, useEffect, useState } from "react";
import { errorText } from "../host/bridge";
import type { BackgroundHost } from "../host/host";
import { loginNotice } from "../model/settingsTexts";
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

  /**
   * Start at login once monitoring or auto-clean is switched on, as their switches promise. The
   * host turns it on with them, except when it could not save the switch, so the page turns it on
   * itself when it is still off. Answers why it stays off, or "".
   */
  const followSwitchOn = useCallback(async (): Promise<string> => {
    if (!background) return "";
    const on = await background.launchAtLogin().catch((error: unknown) => {
      console.warn("Could not read launch-at-login state:", error);
      return false;
    });
    try {
      if (!on) await background.setLaunchAtLogin(true);
      setLaunchAtLoginState(true);
      return "";
    } catch (error) {
      setLaunchAtLoginState(false);
      return errorText(error);
    }
  }, [background]);

  const setLaunchAtLogin = async (on: boolean) => {
    if (!background) return;
    try {
      await background.setLaunchAtLogin(on);
      setLaunchAtLoginState(on);
    } catch (error) {
      latest.current(loginNotice(errorText(error)));
    }
  };

  return { launchAtLogin, readLaunchAtLogin, setLaunchAtLogin, followSwitchOn };
}
