// What the page needs of whatever serves it: the program's window, or a plain browser that can do
// none of the program's work. The page picks one when it starts (HostContext).
import type { AutoCleanArgs, CleanRequest, ScanArgs } from "./commands";
import type { Unlisten } from "./bridge";
import type {
  AutoCleanRun,
  CleanProgress,
  CleanResult,
  DiskStatus,
  ExploreResult,
  MonitorConfig,
  PrescanProgress,
  PrescanStatus,
  ScanProgress,
  ScanResults,
  DownloadEvent,
  UpdateOffer,
  Volume,
} from "../model/records";

/** What emptying the Recycle Bin freed and, when something stayed in it, the program's words for what stayed. */
export interface EmptiedBin {
  freed: number;
  left?: string;
}

export interface ScanEvents {
  onStatus(text: string): void;
  onProgress(progress: ScanProgress): void;
}

/** The disk monitor, auto-clean, start at login and the folder indexer, which run only beside the program's window. */
export interface BackgroundHost {
  monitorConfig(): Promise<MonitorConfig>;
  setMonitoring(on: boolean): Promise<MonitorConfig>;
  setAutoClean(args: AutoCleanArgs): Promise<MonitorConfig>;
  /** False when a run was already going. */
  runAutoCleanNow(): Promise<boolean>;
  /** The runs of automatic cleanup not yet taken, oldest first; each is answered once. */
  takeAutoCleanRuns(): Promise<AutoCleanRun[]>;
  launchAtLogin(): Promise<boolean>;
  setLaunchAtLogin(on: boolean): Promise<void>;
  prescanStatus(): Promise<PrescanStatus>;
  setPrescanEnabled(on: boolean): Promise<PrescanStatus>;
  onMonitoringChanged(handler: (on: boolean) => void): Promise<Unlisten>;
  onAutoCleanFinished(handler: (succeeded: boolean) => void): Promise<Unlisten>;
  onPrescanActive(handler: (active: boolean) => void): Promise<Unlisten>;
  onPrescanProgress(handler: (progress: PrescanProgress) => void): Promise<Unlisten>;
}

/** The disk explorer, which browses the disk through the program itself. */
export interface ExplorerHost {
  /** The home folder first, then each attached drive's root. */
  roots(): Promise<string[]>;
  /** Lists one folder; an empty path asks for the home folder. */
  explore(path: string): Promise<ExploreResult>;
  onProgress(handler: (progress: ScanProgress) => void): Promise<Unlisten>;
}

/** The shell's updater and process restart, which only the program's window has. */
export interface UpdaterHost {
  /** The newer release the feed offers, or none. */
  check(): Promise<UpdateOffer | null>;
  /** Downloads, verifies and installs the offered release; fails with the reason nothing was installed. */
  downloadAndInstall(version: string, onEvent: (event: DownloadEvent) => void): Promise<void>;
  /** Ends the program and starts it again; answers only when that failed. */
  restart(): Promise<void>;
}

export interface Host {
  diskStatus(): Promise<DiskStatus>;
  /** The volumes a scan may include; none where there is nothing to choose. */
  volumes(): Promise<Volume[]>;
  selectVolumes(paths: string[]): Promise<void>;
  /** Reports status and progress for the scan's own duration, then answers its results. */
  scan(args: ScanArgs, events: ScanEvents): Promise<ScanResults>;
  cancelScan(): Promise<void>;
  /** Those of the named apps that are running; none where that cannot be told. */
  runningApps(names: string[]): Promise<string[]>;
  /** Reports progress per path for the clean's own duration, then answers what it did. */
  clean(request: CleanRequest, onProgress: (progress: CleanProgress) => void): Promise<CleanResult>;
  /** Restore points can be removed only by the program itself. */
  deleteSnapshots: ((ids: string[]) => Promise<CleanResult>) | null;
  /** Fails only when nothing of the Recycle Bin went. */
  emptyTrash(): Promise<EmptiedBin>;
  appVersion(): Promise<string>;
  /** Where the program kept the settings files it could not read at this start (it reset them); none in a browser. */
  unreadableSettings(): Promise<string[]>;
  /** Hands a web or mail link to the default handler. */
  openExternalUrl(url: string): Promise<void>;
  background: BackgroundHost | null;
  explorer: ExplorerHost | null;
  updater: UpdaterHost | null;
}
