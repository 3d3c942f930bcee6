// The host when the page is opened in a plain browser: no program stands behind it, so it reads
// no disk and removes nothing, and says so; links open in a new tab.
import type { Host } from "./host";

const onlyInApp = (what: string) => () => Promise.reject(new Error(`${what} only in the app`));

export const browserHost: Host = {
  diskStatus: onlyInApp("The disk status can be read"),
  volumes: async () => [],
  async selectVolumes() {},
  scan: onlyInApp("A scan can be run"),
  async cancelScan() {},
  runningApps: async () => [],
  clean: onlyInApp("Files can be cleaned"),
  deleteSnapshots: null,
  emptyTrash: onlyInApp("The Recycle Bin can be emptied"),
  appVersion: async () => "dev",
  unreadableSettings: async () => [],
  async openExternalUrl(url) {
    window.open(url, "_blank", "noopener,noreferrer");
  },
  background: null,
  explorer: null,
  updater: null,
};
