// The desktop shell's updater and process restart, which only the program's window has.
import { call, listen } from "./bridge";
import type { UpdaterHost } from "./host";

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
