// The records the host answers, in the JSON form the scan and disk commands give them.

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

export interface MonitorConfig {
  monitorEnabled: boolean;
}

export interface PrescanStatus {
  enabled: boolean;
  active: boolean;
  indexedDirs: number;
  currentPath: string;
}
