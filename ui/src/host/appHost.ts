// The host inside the program's window: every need is one of the program's commands or events.
import { call, errorText, listen } from "./bridge";
import type { Host } from "./host";
import { appUpdater } from "./updater";

export const appHost: Host = {
  diskStatus: () => call("get_disk_status", {}),
  volumes: () => call("list_volumes", {}),
  async selectVolumes(paths) {
    await call("set_selected_volumes", { paths });
  },
  async scan(args, events) {
    const stops = await Promise.all([
      listen("scan-progress", events.onProgress),
      listen("scan-status", events.onStatus),
    ]);
    try {
      return await call("start_scan", { ...args });
    } finally {
      for (const stop of stops) stop();
    }
  },
  async cancelScan() {
    await call("cancel_scan", {});
  },
  runningApps: (names) => call("check_running_apps", { names }),
  async clean(request, onProgress) {
    const stop = await listen("clean-progress", onProgress);
    try {
      return await call("clean_files", request);
    } finally {
      stop();
    }
  },
  deleteSnapshots: (ids) => call("delete_snapshots", { ids }),
  async emptyTrash() {
    // A bin emptied in part answers with its failure text, and tells what went only by the event.
    let freed = 0;
    const stop = await listen("trash-emptied", (bytes) => {
      freed = bytes;
    });
    try {
      return { freed: await call("empty_trash", {}) };
    } catch (error) {
      if (freed > 0) return { freed, left: errorText(error) };
      throw error;
    } finally {
      stop();
    }
  },
  async appVersion() {
    try {
      return await call("shell_version", {});
    } catch (error) {
      console.error("Could not read app version:", error);
      return "dev";
    }
  },
  unreadableSettings: () => call("get_unreadable_settings", {}),
  async openExternalUrl(url) {
    await call("shell_open_url", { url });
  },
  background: {
    monitorConfig: () => call("get_monitor_config", {}),
    setMonitoring: (on) => call("set_monitor_config", { enabled: on }),
    setAutoClean: (args) => call("set_auto_clean_config", { ...args }),
    runAutoCleanNow: () => call("run_auto_clean_now", {}),
    takeAutoCleanRuns: () => call("take_auto_clean_runs", {}),
    launchAtLogin: () => call("shell_autostart_is_enabled", {}),
    async setLaunchAtLogin(on) {
      await call(on ? "shell_autostart_enable" : "shell_autostart_disable", {});
    },
    prescanStatus: () => call("get_prescan_status", {}),
    setPrescanEnabled: (on) => call("set_prescan_enabled", { enabled: on }),
    onMonitoringChanged: (handler) => listen("monitor-config-changed", handler),
    onAutoCleanFinished: (handler) => listen("auto-clean-finished", handler),
    onPrescanActive: (handler) => listen("prescan-active", handler),
    onPrescanProgress: (handler) => listen("prescan-progress", handler),
  },
  explorer: {
    roots: () => call("explorer_roots", {}),
    explore: (path) => call("explore_path", { path }),
    onProgress: (handler) => listen("explore-progress", handler),
  },
  updater: appUpdater,
};
