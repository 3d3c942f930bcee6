// The desktop shell's updater and process restart, which only the program's window has.
import { call, listen } from "./bridge";

export interface UpdateOffer {
  version: string;
  notes: string;
  date: string;
}

/** What the download reports: "Started" with the announced length, "Progress" per piece, "Finished". */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: Record<string, never> };

export interface UpdaterHost {
  /** The newer release the feed offers, or none. */
  check(): Promise<UpdateOffer | null>;
  /** Downloads, verifies and installs the offered release; fails with the reason nothing was installed. */
  downloadAndInstall(version: string, onEvent: (event: DownloadEvent) => void): Promise<void>;
  /** Ends the program and starts it again; answers only when that failed. */
  restart(): Promise<void>;
}

export const appUpdater: UpdaterHost = {
  check: () => call("shell_update_check", {}),
  async downloadAndInstall(version, onEvent) {
    const stop = await listen("update-progress", onEvent);
    try {
      await call("shell_update_install", { version });
    } finally {
      stop();
    }
  },
  async restart() {
    await call("shell_restart", {});
  },
};
