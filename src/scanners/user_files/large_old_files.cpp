/*
 * Collects large and old files under each user root: a recursive walk sorts every qualifying file
 * into one of two lists, then repeats are removed by file identity and each list is sorted and
 * totalled. A file goes to the large list when its size on disk reaches the large minimum,
 * whatever its age. Otherwise it goes to the old list only if it has at least kOldFileMinimum
 * bytes and has been untouched for kOldFileAge seconds. The shared ProgressContext carries
 * cancellation, decides which paths may be offered, and receives a report for each folder entered.
 */
#include "scanners/user_files/large_old_files.h"

#include <algorithm>
#include <unordered_set>

#include "base/win_path.h"
#include "scan/folder_walk.h"
#include "scan/listing.h"
#include "scan/orderings.h"
#include "scan/size_rules.h"

namespace kelpa {
namespace {

// Dot-names and AppData are always skipped; is_skip_name is consulted only when skip_node_modules
// is set.
bool skipped_name(std::string_view name, bool skip_node_modules) {
  if (name.starts_with('.') || name == "AppData") return true;
  return skip_node_modules && is_skip_name(name);
}

// Entries are taken by value, so sorting and moving never touch the caller's vector; the total is
// the plain sum of the entry sizes.
FileCategory summed(std::vector<FileEntry> entries) {
  sort_files_by_size(entries);
  FileCategory category;
  for (const auto& entry : entries) category.size += entry.size;
  category.items = std::move(entries);
  return category;
}

struct FileIdHash {
  // The hash only spreads entries; two FileIds with equal hashes still count as different, because
  // the set compares them with equality.
  size_t operator()(const platform::FileId& id) const { return std::hash<uint64_t>()(id.volume * 31 + id.index); }
};

// Drops every entry whose file an earlier entry already names; an entry whose identity cannot be
// read stays, since it can only be told apart by its path.
void drop_repeated_files(const platform::FileSystem& fs, std::vector<FileEntry>& entries) {
  // Entries are visited in order, so the first entry for each identity stays and every later one
  // is erased.
  std::unordered_set<platform::FileId, FileIdHash> seen;
  std::erase_if(entries, [&](const FileEntry& entry) {
    auto id = fs.file_id(entry.path);
    return id && !seen.insert(*id).second;
  });
}

}  // namespace

void walk_large_old_files(const platform::FileSystem& fs, std::string_view root, uint64_t large_min, uint64_t now,
                          ProgressContext& progress, std::vector<FileEntry>& large, std::vector<FileEntry>& old,
                          uint32_t depth, uint32_t max_depth, bool skip_node_modules) {
  // The root is at depth 0, so with max_depth 4 folders up to four levels below the root are
  // listed. A call at depth 5 returns at once, as does any call after cancellation.
  if (depth > max_depth || progress.cancelled()) return;
  if (!fs.metadata(root, true)) return;
  for (const auto& entry : list_entries(fs, root, progress)) {
    // Name surrogates are skipped whether they point to a folder or a file.
    if (skipped_name(entry.name, skip_node_modules) || entry.is_name_surrogate()) continue;
    std::string path = win_path::join(root, entry.name);
    if (entry.is_directory()) {
      // What such a folder holds could only be offered under its name.
      if (!progress.offerable(path)) continue;
      // The folder is reported before its contents are walked, with 0 as the amount.
      report_scan_progress(progress, path, 0);
      walk_large_old_files(fs, path, large_min, now, progress, large, old, depth + 1, max_depth, skip_node_modules);
      continue;
    }
    uint64_t size = file_size_on_disk(fs, path, entry.length, entry.allocated);
    uint64_t latest = std::max(entry.atime, entry.mtime);
    // The later of access and modification time counts. A timestamp ahead of now gives age 0
    // instead of wrapping: with now 1000 and latest 1200, age is 0.
    uint64_t age = latest > now ? 0 : now - latest;
    const bool is_large = size >= large_min;
    // A 120 MiB file is large at any age. A 60 MiB file untouched for 200 days (17,280,000 s) goes
    // to old. A 40 MiB file is skipped at any age.
    if (!is_large && (size < kOldFileMinimum || age < kOldFileAge)) continue;
    if (!progress.offerable(path)) continue;
    FileEntry file{entry.name, std::move(path), size, "file", entry.atime, entry.mtime};
    (is_large ? large : old).push_back(std::move(file));
  }
}

std::pair<FileCategory, FileCategory> scan_large_old_files(const platform::FileSystem& fs,
                                                           const std::vector<std::string>& roots, uint64_t now,
                                                           ProgressContext& progress, bool skip_node_modules) {
  std::vector<FileEntry> large;
  std::vector<FileEntry> old;
  for (const auto& root : roots) {
    // All roots feed the same two lists, so the repeat removal below keeps the entry from the
    // earliest root.
    walk_large_old_files(fs, root, kLargeFileMinimum, now, progress, large, old, 0, kLargeOldMaxDepth,
                         skip_node_modules);
  }
  // Repeats are dropped before summing, so a hard-linked or doubly reached file is not counted
  // twice in a total.
  drop_repeated_files(fs, large);
  drop_repeated_files(fs, old);
  return {summed(std::move(large)), summed(std::move(old))};
}

}  // namespace kelpa
