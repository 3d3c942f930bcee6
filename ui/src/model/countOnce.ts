// One byte counts once: the same folder can be offered by two categories ("Ollama Models" and
// "Orphaned Ollama Models"), or one row can lie inside another's folder (".gradle\caches" inside
// ".gradle"). Every total folds such rows into the outermost one.

export interface Sized {
  path: string;
  size: number;
}

// "recyclebin://all", "startup-reg://Run/a/b": names, not folders; only the same text is the same.
const pseudoPath = /^[a-z][a-z0-9-]*:\/\//i;

/**
 * The path as Windows compares it: either separator, any letter case, a trailing separator ignored.
 *   "C:\\Users\\ana\\.gradle\\" and "c:/users/ana/.gradle" => the same key
 */
export function pathKey(path: string): string {
  if (pseudoPath.test(path)) return path;
  return path
    .replace(/\//g, "\\")
    .replace(/(?<=[^\\:])\\+$/, "")
    .toLowerCase();
}

/** The keys of the folders that hold `key`, outermost first; none for a pseudo-path. */
export function ancestorKeys(key: string): string[] {
  if (pseudoPath.test(key)) return [];
  const keys: string[] = [];
  for (let at = key.indexOf("\\"); at >= 0; at = key.indexOf("\\", at + 1)) {
    // "c:\\" is the drive's root itself, "\\\\server" a share's start: both hold what follows.
    keys.push(key.slice(0, key[at - 1] === ":" || at === 0 ? at + 1 : at));
  }
  return keys.filter((k, i) => k !== key && k !== "" && keys.indexOf(k) === i);
}

/** A test whether a path is one of the folders or lies inside one of them. */
export function withinAny(folders: readonly string[]): (path: string) => boolean {
  const keys = new Set(folders.map(pathKey));
  return (path) => {
    const key = pathKey(path);
    return keys.has(key) || ancestorKeys(key).some((k) => keys.has(k));
  };
}

/** For each folder that holds one of the entries (never the entry itself), the bytes they hold in it. */
export function bytesInside(entries: readonly Sized[]): Map<string, number> {
  const inside = new Map<string, number>();
  for (const entry of outermost(entries)) {
    for (const key of ancestorKeys(pathKey(entry.path))) inside.set(key, (inside.get(key) ?? 0) + entry.size);
  }
  return inside;
}

/** The entry of `kept` each path belongs to: the same folder, or the one that holds it. */
export function keptFolderOf(kept: readonly string[]): (path: string) => string | undefined {
  const byKey = new Map(kept.map((path) => [pathKey(path), path]));
  return (path) => {
    const key = pathKey(path);
    const found = [key, ...ancestorKeys(key)].find((k) => byKey.has(k));
    return found === undefined ? undefined : byKey.get(found);
  };
}

/**
 * The entries that hold bytes no other entry holds: of one folder offered twice the larger, of
 * nested ones the outermost. Order is kept.
 */
export function outermost<T extends Sized>(entries: readonly T[]): T[] {
  const keyed = entries.map((entry, index) => ({ entry, index, key: pathKey(entry.path) }));
  const byDepth = [...keyed].sort((a, b) => a.key.length - b.key.length || b.entry.size - a.entry.size);
  const kept = new Set<string>();
  const keptIndexes = new Set<number>();
  for (const { key, index } of byDepth) {
    if (kept.has(key) || ancestorKeys(key).some((k) => kept.has(k))) continue;
    kept.add(key);
    keptIndexes.add(index);
  }
  return keyed.filter(({ index }) => keptIndexes.has(index)).map(({ entry }) => entry);
}

const sizeOf = (entries: readonly Sized[]) => entries.reduce((sum, e) => sum + e.size, 0);

/** The bytes of the entries, each byte once. */
export function countedOnce(entries: readonly Sized[]): number {
  return sizeOf(outermost(entries));
}

/** What the entries count twice: their plain sum less what they hold once. */
export function countedTwice(entries: readonly Sized[]): number {
  return sizeOf(entries) - countedOnce(entries);
}

/**
 * Each list's share when the lists are counted in order, a byte in the first list that holds it:
 * the shares add up to the bytes of all of them, once. `total` counts a run of lists once.
 */
export function sharesInOrder<L>(lists: readonly L[], total: (lists: readonly L[]) => number): number[] {
  let before = 0;
  return lists.map((_, i) => {
    const upTo = total(lists.slice(0, i + 1));
    const share = Math.max(0, upTo - before);
    before = Math.max(before, upTo);
    return share;
  });
}
