// The program's commands the page calls, each with its arguments and its answer, and the events
// it listens to with their payloads. The names and keys are the dispatcher's.
import type {
  CleanProgress,
  CleanResult,
  DiskStatus,
  ExploreResult,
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

export type AutoCleanArgs = {
  enabled: boolean;
  intervalDays: number;
  onLowDisk: boolean;
  belowBytes: number;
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
  set_auto_clean_config: { args: AutoCleanArgs; answer: MonitorConfig };
  run_auto_clean_now: { args: NoArgs; answer: boolean };
  get_prescan_status: { args: NoArgs; answer: PrescanStatus };
  set_prescan_enabled: { args: { enabled: boolean }; answer: PrescanStatus };
  explorer_roots: { args: NoArgs; answer: string[] };
  explore_path: { args: { path: string }; answer: ExploreResult };
  shell_version: { args: NoArgs; answer: string };
  shell_autostart_is_enabled: { args: NoArgs; answer: boolean };
  shell_autostart_enable: { args: NoArgs; answer: null };
  shell_autostart_disable: { args: NoArgs; answer: null };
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
  "auto-clean-finished": boolean;
  "explore-progress": ScanProgress;
  "prescan-active": boolean;
  "prescan-progress": PrescanProgress;
  "update-progress": DownloadEvent;
}

export type EventName = keyof HostEvents;
