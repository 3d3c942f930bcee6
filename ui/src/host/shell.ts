// The shell's own services, reached through the same bridge as the program's commands.
import { inAppHost, invoke } from "./bridge";

/** The application's version; "dev" outside the app host or when the shell cannot say. */
export async function appVersion(): Promise<string> {
  if (!inAppHost()) return "dev";
  try {
    return await invoke<string>("shell_version");
  } catch (error) {
    console.error("Could not read app version:", error);
    return "dev";
  }
}

/** Hands a web or mail link to the default handler; outside the host, a new tab that cannot reach back. */
export async function openExternalUrl(url: string): Promise<void> {
  if (inAppHost()) {
    await invoke("shell_open_url", { url });
    return;
  }
  window.open(url, "_blank", "noopener,noreferrer");
}
