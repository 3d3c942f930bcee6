// The product's web API, used only when the page is opened outside the app host.
import type { DiskStatus, ScanResults } from "../model/records";
import type { ScanEvents } from "./scanTransport";

async function getJson<T>(url: string): Promise<T> {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`HTTP error! status: ${response.status}`);
  return (await response.json()) as T;
}

export function webDiskStatus(): Promise<DiskStatus> {
  return getJson<DiskStatus>("/api/disk-status");
}

type StreamMessage =
  | { type: "progress"; path: string; bytesScanned: number }
  | { type: "status"; message: string }
  | { type: "complete"; results: ScanResults }
  | { type: "error"; message: string };

export function webScan(skipNodeModules: boolean, events: ScanEvents): Promise<ScanResults> {
  return new Promise((resolve, reject) => {
    const source = new EventSource(`/api/scan?skipNodeModules=${skipNodeModules ? "true" : "false"}`);
    source.onmessage = (message) => {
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
