// The host when the page is opened in a plain browser: the product's web API for the disk status,
// the scan and the clean; nothing that needs the program itself.
import type { CleanResult, DiskStatus, ScanResults } from "../model/records";
import type { Host, ScanEvents } from "./host";

async function checked(response: Response): Promise<Response> {
  if (!response.ok) throw new Error(`HTTP error! status: ${response.status}`);
  return response;
}

async function webClean(paths: string[], ignoreSystemWriteFailures: boolean): Promise<CleanResult> {
  const body = { items: paths.map((path) => ({ path })), userPermissionBounds: true, ignoreSystemWriteFailures };
  const response = await fetch("/api/clean", {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  return (await (await checked(response)).json()) as CleanResult;
}

async function webDiskStatus(): Promise<DiskStatus> {
  return (await (await checked(await fetch("/api/disk-status"))).json()) as DiskStatus;
}

type StreamMessage =
  | { type: "progress"; path: string; bytesScanned: number }
  | { type: "status"; message: string }
  | { type: "complete"; results: ScanResults }
  | { type: "error"; message: string };

function webScan(skipNodeModules: boolean, events: ScanEvents): Promise<ScanResults> {
  return new Promise((resolve, reject) => {
    const source = new EventSource(`/api/scan?skipNodeModules=${skipNodeModules ? "true" : "false"}`);
    source.onmessage = (message: MessageEvent<string>) => {
      const data = JSON.parse(message.data) as StreamMessage;
      if (data.type === "progress") events.onProgress({ path: data.path, bytesScanned: data.bytesScanned });
      else if (data.type === "status") events.onStatus(data.message);
      else {
        source.close();
        if (data.type === "complete") resolve(data.results);
        else reject(new Error(data.message));
      }
    };
    source.onerror = () => {
      source.close();
      reject(new Error("EventSource connection failed"));
    };
  });
}

export const browserHost: Host = {
  diskStatus: webDiskStatus,
  volumes: async () => [],
  async selectVolumes() {},
  scan: (args, events) => webScan(args.skipNodeModules, events),
  async cancelScan() {},
  runningApps: async () => [],
  clean: (request) => webClean(request.paths, request.ignoreSystemWriteFailures),
  deleteSnapshots: null,
  emptyTrash: () => Promise.reject(new Error("The Recycle Bin can be emptied only in the app")),
  appVersion: async () => "dev",
  async openExternalUrl(url) {
    window.open(url, "_blank", "noopener,noreferrer");
  },
  background: null,
  explorer: null,
};
