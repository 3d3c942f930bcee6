// The records the host answers and sends with its events, in their JSON form.

export type Reclaim = "free" | "costly" | "judgment" | "reportOnly";

export interface SubItem {
  name: string;
  path: string;
  size: number;
  type: string;
  confidence?: string;
}

export interface ScanItem {
  categoryName: string;
  path: string;
  size: number;
  subItems: SubItem[];
  explanation?: string;
  reclaim: Reclaim;
}

export interface ScanCategory {
  size: number;
  items: ScanItem[];
}

export interface FileEntry {
  name: string;
  path: string;
  size: number;
  type: string;
  atime: number;
  mtime: number;
}

export interface FileCategory {
  size: number;
  items: FileEntry[];
}

export interface Snapshot {
  id: string;
  name: string;
  date: string;
  size: number;
}

export interface SnapshotsCategory {
  size: number;
  items: Snapshot[];
  supported: boolean;
  requiresAdmin: boolean;
}

export type ItemSourceKey =
  | "systemJunk"
  | "trash"
  | "developerJunk"
  | "aiJunk"
  | "ideJunk"
  | "aiAppJunk"
  | "creativeJunk"
  | "appJunk"
  | "appLeftovers"
  | "projectDeps"
  | "buildArtifacts"
  | "vmImages"
  | "staleToolchains"
  | "orphanedCaches"
  | "downloadsClutter"
  | "gitRefs"
  | "startupItems"
  | "agentSessions"
  | "simulators"
  | "appleDeviceFiles"
  | "dockerData"
  | "duplicates";

export type FileSourceKey = "largeFiles" | "oldFiles";
export type SourceKey = ItemSourceKey | FileSourceKey | "snapshots";

export type ScanResults = { [K in ItemSourceKey]: ScanCategory } & {
  [K in FileSourceKey]: FileCategory;
} & { snapshots: SnapshotsCategory };

export interface ScanProgress {
  path: string;
  bytesScanned: number;
}

export interface DiskStatus {
  total: number;
  free: number;
  used: number;
  percentageUsed: number;
  purgeable?: number;
}

export interface Volume {
  path: string;
  name: string;
  isStartup: boolean;
  isExternal: boolean;
  total: number;
  free: number;
  selected: boolean;
}

export interface CleanError {
  path: string;
  error: string;
}

/** The answer of a clean; the product's web API may leave out every field but `success`. */
export interface CleanResult {
  success: boolean;
  reclaimedBytes?: number;
  trashedBytes?: number;
  untouchedPaths?: string[];
  errors?: CleanError[];
  /** Paths that named nothing when the clean reached them: not removed by it, and no failure. */
  gonePaths?: string[];
}

export interface CleanProgress {
  current: number;
  total: number;
  path?: string;
  bytesReclaimed: number;
}

export interface MonitorConfig {
  monitorEnabled: boolean;
  thresholdBytes: number;
  rearmBytes: number;
  renotifyHours: number;
  lastNotifiedAt: number;
  autoCleanEnabled: boolean;
  autoCleanIntervalDays: number;
  autoCleanOnLowDisk: boolean;
  autoCleanBelowBytes: number;
  lastAutoCleanAt: number;
  lastAutoCleanBytes: number;
  lastAutoCleanTrigger: string;
  keepPaths: string[];
}

export interface PrescanStatus {
  enabled: boolean;
  active: boolean;
  indexedDirs: number;
  lastRunAt: number;
  currentPath: string;
}

export interface PrescanProgress {
  path: string;
  indexed: number;
}

export interface ExploreResult {
  path: string;
  entries?: SubItem[];
  isRoot: boolean;
  fromCache: boolean;
}
