// The program's commands the page calls, each with its arguments and its answer, and the events
// it listens to with their payloads. The names and keys are the dispatcher's.
import type {
  CleanProgress,
  CleanResult,
  DiskStatus,
  MonitorConfig,
  PrescanProgress,
  PrescanStatus,
  ScanProgress,
  ScanResults,
  Volume,
} from "../model/records";
import type { DownloadEvent, UpdateOffer } from "./updater";

type NoArgs = Record<string, never>;

export type ScanArgs = {
  skipNodeModules: boolean;
  scanSnapshots: boolean;
  keepPaths: string[];
};

export type CleanRequest = {
  paths: string[];
  trashPaths: string[];
  ignoreSystemWriteFailures: boolean;
  keepPaths: string[];
};

export interface Commands {
  start_scan: { args: ScanArgs; answer: ScanResults };
  cancel_scan: { args: NoArgs; answer: null };
  list_volumes: { args: NoArgs; answer: Volume[] };
  set_selected_volumes: { args: { paths: string[] }; answer: null };
  get_disk_status: { args: NoArgs; answer: DiskStatus };
  check_running_apps: { args: { names: string[] }; answer: string[] };
  clean_files: { args: CleanRequest; answer: CleanResult };
  delete_snapshots: { args: { ids: string[] }; answer: CleanResult };
  empty_trash: { args: NoArgs; answer: number | null };
  get_monitor_config: { args: NoArgs; answer: MonitorConfig };
  set_monitor_config: { args: { enabled: boolean }; answer: MonitorConfig };
  get_prescan_status: { args: NoArgs; answer: PrescanStatus };
  shell_version: { args: NoArgs; answer: string };
  shell_open_url: { args: { url: string }; answer: null };
  shell_update_check: { args: NoArgs; answer: UpdateOffer | null };
  shell_update_install: { args: { version: string }; answer: null };
  shell_restart: { args: NoArgs; answer: null };
}

export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = Commands[C]["args"];
export type CommandAnswer<C extends CommandName> = Commands[C]["answer"];

export interface HostEvents {
  "scan-status": string;
  "scan-progress": ScanProgress;
  "clean-progress": CleanProgress;
  "monitor-config-changed": boolean;
  "prescan-active": boolean;
  "prescan-progress": PrescanProgress;
  "update-progress": DownloadEvent;
}

export type EventName = keyof HostEvents;
