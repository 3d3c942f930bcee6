// Scan results as the host answers them, built from the few lists a test cares about.
import {
  itemSourceKeys as itemSources,
  type FileEntry,
  type ItemSourceKey,
  type Reclaim,
  type ScanItem,
  type ScanResults,
  type Snapshot,
  type SubItem,
} from "../model/records";

export function sub(path: string, size: number, confidence?: string): SubItem {
  const name = path.split("\\").pop() ?? path;
  return { name, path, size, type: "directory", ...(confidence ? { confidence } : {}) };
}

export function item(categoryName: string, path: string, reclaim: Reclaim, subItems: SubItem[]): ScanItem {
  return { categoryName, path, size: subItems.reduce((s, x) => s + x.size, 0), subItems, reclaim };
}

/** A duplicate set as the scan sizes it: what removing every copy but the largest frees. */
export function duplicateSet(categoryName: string, path: string, copies: SubItem[]): ScanItem {
  const sizes = copies.map((copy) => copy.size);
  return {
    ...item(categoryName, path, "judgment", copies),
    size: sizes.reduce((a, b) => a + b, 0) - Math.max(...sizes),
  };
}

export function file(path: string, size: number): FileEntry {
  return { name: path.split("\\").pop() ?? path, path, size, type: "file", atime: 0, mtime: 0 };
}

export interface FixtureLists {
  items?: Partial<Record<ItemSourceKey, ScanItem[]>>;
  largeFiles?: FileEntry[];
  oldFiles?: FileEntry[];
  snapshots?: Snapshot[];
  snapshotsSupported?: boolean;
}

export function scanResults(lists: FixtureLists = {}): ScanResults {
  const total = (xs: { size: number }[]) => xs.reduce((s, x) => s + x.size, 0);
  const results = {} as ScanResults;
  for (const key of itemSources) {
    const items = lists.items?.[key] ?? [];
    results[key] = { size: total(items), items };
  }
  results.largeFiles = { size: total(lists.largeFiles ?? []), items: lists.largeFiles ?? [] };
  results.oldFiles = { size: total(lists.oldFiles ?? []), items: lists.oldFiles ?? [] };
  const snaps = lists.snapshots ?? [];
  results.snapshots = { size: 0, items: snaps, supported: lists.snapshotsSupported ?? false, requiresAdmin: false };
  return results;
}

const MB = 1024 * 1024;
const GB = 1024 * MB;

/** A home with something in most groups, the Recycle Bin among them. */
export function busyHome(): ScanResults {
  return scanResults({
    items: {
      systemJunk: [
        item("User Temp", "C:\\Users\\ana\\AppData\\Local\\Temp", "free", [
          sub("C:\\Users\\ana\\AppData\\Local\\Temp\\build-cache", 1.2 * GB),
          sub("C:\\Users\\ana\\AppData\\Local\\Temp\\setup.log", 300 * MB),
        ]),
        item("Crash Dumps", "C:\\Users\\ana\\AppData\\Local\\CrashDumps", "free", [
          sub("C:\\Users\\ana\\AppData\\Local\\CrashDumps\\app.dmp", 420 * MB),
        ]),
      ],
      trash: [
        item("Recycle Bin", "recyclebin://all", "free", [{ ...sub("recyclebin://all", 2 * GB), name: "3 items" }]),
      ],
      developerJunk: [
        item("npm Cache", "C:\\Users\\ana\\AppData\\Local\\npm-cache", "free", [
          sub("C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache", 3.4 * GB),
        ]),
        item("Gradle Caches", "C:\\Users\\ana\\.gradle\\caches", "costly", [
          sub("C:\\Users\\ana\\.gradle\\caches\\modules-2", 5.1 * GB),
        ]),
      ],
      aiJunk: [
        item("Pip Cache", "C:\\Users\\ana\\AppData\\Local\\pip\\Cache", "free", [
          sub("C:\\Users\\ana\\AppData\\Local\\pip\\Cache\\http", 900 * MB),
        ]),
      ],
      appJunk: [
        item("Chrome Cache", "C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data", "free", [
          sub("C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Cache", 1.1 * GB),
        ]),
      ],
      appLeftovers: [
        item("OldEditor", "C:\\Users\\ana\\AppData\\Roaming\\OldEditor", "judgment", [
          sub("C:\\Users\\ana\\AppData\\Roaming\\OldEditor", 640 * MB, "confirmed"),
          sub("C:\\Users\\ana\\AppData\\Local\\OldEditorHelper", 80 * MB, "review"),
        ]),
      ],
      startupItems: [item("Updater", "startup-reg://Run/Updater", "judgment", [sub("startup-reg://Run/Updater", 0)])],
      projectDeps: [item("webshop", "D:\\code\\webshop", "costly", [sub("D:\\code\\webshop\\node_modules", 1.8 * GB)])],
      duplicates: [
        duplicateSet("model.gguf — 3 copies", "C:\\Users\\ana\\Downloads\\model.gguf", [
          sub("C:\\Users\\ana\\Downloads\\model.gguf", 4 * GB, "Downloads"),
          sub("C:\\Users\\ana\\Documents\\model.gguf", 4 * GB, "Documents"),
        ]),
      ],
    },
    largeFiles: [file("C:\\Users\\ana\\Videos\\holiday.mkv", 6.5 * GB)],
  });
}

/**
 * Folders two categories offer: the Ollama store in "Ollama Models" (its two folders) and, with
 * Ollama gone, whole in "Orphaned Ollama Models"; the conda packages in both lists; Gradle's caches
 * inside the orphaned ".gradle". 1 GB of Temp is the only folder offered once.
 */
export function sharedFolders(): ScanResults {
  const home = "C:\\Users\\ana";
  return scanResults({
    items: {
      systemJunk: [
        item("User Temp", `${home}\\AppData\\Local\\Temp`, "free", [sub(`${home}\\AppData\\Local\\Temp\\x`, GB)]),
      ],
      developerJunk: [
        item("Gradle Caches", `${home}\\.gradle\\caches`, "costly", [
          sub(`${home}\\.gradle\\caches\\modules-2`, 3 * GB),
          sub(`${home}\\.gradle\\caches\\jars-9`, GB),
        ]),
      ],
      aiJunk: [
        item("Ollama Models", `${home}\\.ollama\\models`, "costly", [
          sub(`${home}\\.ollama\\models\\blobs`, 8 * GB),
          sub(`${home}\\.ollama\\models\\manifests`, 0.5 * GB),
        ]),
        item("Conda Package Cache", `${home}\\.conda\\pkgs`, "free", [
          sub(`${home}\\.conda\\pkgs\\numpy-1.26`, 2 * GB),
        ]),
      ],
      orphanedCaches: [
        item("Orphaned Ollama Models", `${home}\\.ollama\\models`, "costly", [
          sub(`${home}\\.ollama\\models`, 8.5 * GB, "confirmed"),
        ]),
        item("Orphaned Gradle Cache", `${home}\\.gradle`, "free", [sub(`${home}\\.gradle`, 5 * GB, "confirmed")]),
        // The scan may spell a folder with the other separator or another letter case.
        item("Orphaned Conda Packages", `${home}\\.conda/Pkgs`, "free", [
          sub(`${home}\\.conda/Pkgs\\`, 2 * GB, "confirmed"),
        ]),
      ],
    },
  });
}

/**
 * Files with several names: the pnpm store and two idle projects' node_modules hold 1 MB of the
 * same files, the two projects 2 MB more between them, and the second project 3 MB of its own.
 * No row frees any shared byte alone.
 */
export function hardLinkedProjects(): ScanResults {
  const store = "C:\\Users\\ana\\AppData\\Local\\pnpm\\store";
  const one = "C:\\Users\\ana\\Development\\one";
  const two = "C:\\Users\\ana\\Development\\two";
  const ofThree = { size: MB, paths: [store, `${one}\\node_modules`, `${two}\\node_modules`] };
  const ofTwo = { size: 2 * MB, paths: [`${one}\\node_modules`, `${two}\\node_modules`] };
  return scanResults({
    items: {
      developerJunk: [{ ...item("pnpm Store", store, "costly", [sub(store, 0)]), sharedBytes: [ofThree] }],
      projectDeps: [
        {
          ...item("two", two, "costly", [sub(`${two}\\node_modules`, 0), sub(`${two}\\.venv`, 3 * MB)]),
          sharedBytes: [ofThree, ofTwo],
        },
        { ...item("one", one, "costly", [sub(`${one}\\node_modules`, 0)]), sharedBytes: [ofThree, ofTwo] },
      ],
    },
  });
}
