// The program's commands the page calls, each with its arguments and its answer, and the events
// it listens to with their payloads. The command table is data, not only types, so that a test
// holds it to the dispatcher's own table: names, argument keys and kinds, and answers.
import type {
  AutoCleanRun,
  CleanProgress,
  CleanResult,
  DiskStatus,
  DownloadEvent,
  ExploreResult,
  MonitorConfig,
  PrescanProgress,
  PrescanStatus,
  ScanProgress,
  ScanResults,
  UpdateOffer,
  Volume,
} from "../model/records";

/** What each kind the table names stands for on the wire. */
interface WireKinds {
  null: null;
  boolean: boolean;
  string: string;
  u64: number;
  "string[]": string[];
  /** A list the program may go without: the key can be left out. */
  "string[]?": string[];
  /** A number the program may go without: the key can be left out. */
  "u64?": number;
  ScanResults: ScanResults;
  CleanResult: CleanResult;
  DiskStatus: DiskStatus;
  "Volume[]": Volume[];
  MonitorConfig: MonitorConfig;
  "AutoCleanRun[]": AutoCleanRun[];
  PrescanStatus: PrescanStatus;
  ExploreResult: ExploreResult;
  "UpdateOffer | null": UpdateOffer | null;
}

type WireKind = keyof WireKinds;
type ArgKind = "boolean" | "u64" | "string" | "string[]" | "string[]?" | "u64?";
type OptionalKind = "string[]?" | "u64?";

export const commandTable = {
  start_scan: {
    args: { skipNodeModules: "boolean", scanSnapshots: "boolean", keepPaths: "string[]" },
    answer: "ScanResults",
  },
  cancel_scan: { args: {}, answer: "null" },
  clean_files: {
    args: {
      paths: "string[]",
      trashPaths: "string[]?",
      ignoreSystemWriteFailures: "boolean",
      keepPaths: "string[]",
      scanStartedAt: "u64?",
    },
    answer: "CleanResult",
  },
  empty_trash: { args: {}, answer: "u64" },
  explore_path: { args: { path: "string" }, answer: "ExploreResult" },
  list_volumes: { args: {}, answer: "Volume[]" },
  explorer_roots: { args: {}, answer: "string[]" },
  get_disk_status: { args: {}, answer: "DiskStatus" },
  delete_snapshots: { args: { ids: "string[]" }, answer: "CleanResult" },
  get_monitor_config: { args: {}, answer: "MonitorConfig" },
  set_monitor_config: { args: { enabled: "boolean" }, answer: "MonitorConfig" },
  set_auto_clean_config: {
    args: { enabled: "boolean", intervalDays: "u64", onLowDisk: "boolean", belowBytes: "u64", keepPaths: "string[]" },
    answer: "MonitorConfig",
  },
  run_auto_clean_now: { args: {}, answer: "boolean" },
  take_auto_clean_runs: { args: {}, answer: "AutoCleanRun[]" },
  get_prescan_status: { args: {}, answer: "PrescanStatus" },
  set_prescan_enabled: { args: { enabled: "boolean" }, answer: "PrescanStatus" },
  set_selected_volumes: { args: { paths: "string[]" }, answer: "null" },
  get_unreadable_settings: { args: {}, answer: "string[]" },
  check_running_apps: { args: { names: "string[]" }, answer: "string[]" },
  has_full_disk_access: { args: {}, answer: "boolean" },
  open_full_disk_access_settings: { args: {}, answer: "null" },
  shell_version: { args: {}, answer: "string" },
  shell_autostart_is_enabled: { args: {}, answer: "boolean" },
  shell_autostart_enable: { args: {}, answer: "null" },
  shell_autostart_disable: { args: {}, answer: "null" },
  shell_open_url: { args: { url: "string" }, answer: "null" },
  shell_restart: { args: {}, answer: "null" },
  shell_update_check: { args: {}, answer: "UpdateOffer | null" },
  shell_update_install: { args: { version: "string" }, answer: "null" },
} as const satisfies Record<string, { args: Record<string, ArgKind>; answer: WireKind }>;

type Table = typeof commandTable;
export type CommandName = keyof Table;

type ArgsOf<A> = [keyof A] extends [never]
  ? Record<string, never>
  : {
      -readonly [K in keyof A as A[K] extends OptionalKind ? never : K]: A[K] extends WireKind
        ? WireKinds[A[K]]
        : never;
    } & {
      -readonly [K in keyof A as A[K] extends OptionalKind ? K : never]?: A[K] extends WireKind
        ? WireKinds[A[K]]
        : never;
    };

export type CommandArgs<C extends CommandName> = ArgsOf<Table[C]["args"]>;
export type CommandAnswer<C extends CommandName> = WireKinds[Table[C]["answer"]];

export type ScanArgs = CommandArgs<"start_scan">;
export type CleanRequest = CommandArgs<"clean_files">;
export type AutoCleanArgs = CommandArgs<"set_auto_clean_config">;

export interface HostEvents {
  "scan-status": string;
  "scan-progress": ScanProgress;
  "clean-progress": CleanProgress;
  /** The bytes emptying the Recycle Bin freed; sent before its answer, also when something stayed in the bin. */
  "trash-emptied": number;
  "monitor-config-changed": boolean;
  "auto-clean-finished": boolean;
  "explore-progress": ScanProgress;
  "prescan-active": boolean;
  "prescan-progress": PrescanProgress;
  "update-progress": DownloadEvent;
}

export type EventName = keyof HostEvents;
