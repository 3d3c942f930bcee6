// The records the host answers and sends with its events, in their JSON form.

export type Reclaim = "free" | "costly" | "judgment" | "reportOnly";

export interface SubItem {
  name: string;
  path: string;
  size: number;
  type: string;
  confidence?: string;
  /** It holds a ".git" or "node_modules" folder the scan did not measure, which goes with it. */
  holdsUnmeasured?: boolean;
}

/** Bytes of files whose names lie in several rows: freed only when every row in `paths` is cleaned. */
export interface SharedBytes {
  size: number;
  paths: string[];
}

export interface ScanItem {
  categoryName: string;
  path: string;
  size: number;
  subItems: SubItem[];
  explanation?: string;
  reclaim: Reclaim;
  /** The bytes its rows share with other rows, never part of `size`. */
  sharedBytes?: SharedBytes[];
}

/** A scan item's keys as the host writes them, the optional ones included. */
export const scanItemKeys = [
  "categoryName",
  "path",
  "size",
  "subItems",
  "explanation",
  "reclaim",
  "sharedBytes",
] as const satisfies readonly (keyof ScanItem)[];
export const sharedBytesKeys = ["size", "paths"] as const satisfies readonly (keyof SharedBytes)[];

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

/** The scan's lists of items, in the order of the answer's keys. */
export const itemSourceKeys = [
  "systemJunk",
  "trash",
  "developerJunk",
  "aiJunk",
  "ideJunk",
  "aiAppJunk",
  "creativeJunk",
  "appJunk",
  "appLeftovers",
  "projectDeps",
  "buildArtifacts",
  "vmImages",
  "staleToolchains",
  "orphanedCaches",
  "downloadsClutter",
  "gitRefs",
  "startupItems",
  "agentSessions",
  "simulators",
  "appleDeviceFiles",
  "dockerData",
  "duplicates",
] as const;
export type ItemSourceKey = (typeof itemSourceKeys)[number];

/** The scan's lists of single files, which follow the item lists in the answer. */
export const fileSourceKeys = ["largeFiles", "oldFiles"] as const;
export type FileSourceKey = (typeof fileSourceKeys)[number];

export type SourceKey = ItemSourceKey | FileSourceKey | "snapshots";

export type ScanResults = { [K in ItemSourceKey]: ScanCategory } & {
  [K in FileSourceKey]: FileCategory;
} & {
  snapshots: SnapshotsCategory;
  /** Some folder could not be read, so the figures may fall short of what is there. */
  unreadableFolders?: boolean;
  /** Some entry has a name no path text spells exactly: no row shows it, its folder counts it. */
  unshownNames?: boolean;
  /** When the scan began (ms since 1970): its clean leaves what changed after it. */
  scanStartedAt?: number;
};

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
  /** What went of the path before it failed: the rest is still there. */
  freedBytes?: number;
  /** What stayed because it changed after the scan: not freed. */
  changedBytes?: number;
}

/** The answer of a clean, and of the removal of restore points. */
export interface CleanResult {
  success: boolean;
  reclaimedBytes?: number;
  trashedBytes?: number;
  untouchedPaths?: string[];
  errors?: CleanError[];
  /** Paths that named nothing when the clean reached them: not removed by it, and no failure. */
  gonePaths?: string[];
  /** Folders cleaned around a kept path inside them: emptied of the rest, and still there. */
  cleanedAroundPaths?: string[];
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
  /** When a run was last held by the Keep List (autoCleanHeld says why), 0 when none was; absent from an older host. */
  lastAutoCleanHeldAt?: number;
  /** The runs the page has not taken yet; absent from a host that does not keep them. */
  autoCleanRuns?: AutoCleanRun[];
  keepPaths: string[];
  /** Stored Keep List entries the host cannot place (an earlier version took them); absent from an older host. */
  unplacedKeepPaths?: string[];
  /** Why automatic cleanup holds ("" when it may run); absent from an older host. */
  autoCleanHeld?: string;
}

/** One run of automatic cleanup that removed something, as the host kept it until the page took it. */
export interface AutoCleanRun {
  /** Seconds since 1970-01-01 UTC. */
  at: number;
  bytes: number;
  trigger: string;
  /** What it removed, at most 500. */
  paths: string[];
  /** Folders it cleaned around a kept path, which are still there; absent from an older host. */
  cleanedAround?: string[];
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
  /** A child has a name no path text spells exactly: it is no row, the folder's size counts it. */
  unshownNames?: boolean;
}

/** A newer release the update feed offers. */
export interface UpdateOffer {
  version: string;
  notes: string;
  date: string;
}

/** What the download reports: "Started" with the announced length, "Progress" per piece, "Finished". */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: Record<string, never> };
