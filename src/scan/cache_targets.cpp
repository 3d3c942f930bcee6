/*
 * Turns cache-target rows into one scan category. scan_cache_targets skips a row whose folder has
 * no metadata, then has measure_target choose a sizer by the row's mode. It keeps only rows that
 * measured more than 0 bytes. Each sizer gathers sub-items into Rows, which sums them as they are
 * added. The LevelDB mode first searches a profile for "lost" folders through
 * find_profile_lost_folders and find_lost_folders, then names each one by its place below the row
 * folder.
 */
#include "scan/cache_targets.h"

#include <algorithm>
#include <optional>

#include "scan/described_item.h"
#include "scan/orderings.h"
#include "scan/walkers.h"
#include "base/win_path.h"

namespace kelpa {
namespace {

constexpr std::string_view kServiceWorker = "Service Worker";

template <size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A row that failed to measure arrives as an empty optional and adds nothing, so sum is always the
// total of rows.
struct Rows {
  uint64_t sum = 0;
  std::vector<SubItem> rows;

  void add(std::optional<SubItem> row) {
    if (!row) return;
    sum += row->size;
    rows.push_back(std::move(*row));
  }
};

// The "Service Worker" folder counts only for its CacheStorage; the rest of it is app state.
Rows chromium_cache_dirs(const platform::Platform& platform, const std::string& folder, ProgressContext& context,
                         bool skip) {
  Rows out;
  if (context.cancelled()) return out;
  // Names are gathered during the listing and measured only after list_dir returns. Links and any
  // folder whose exact name is not in the list are dropped.
  std::vector<std::string> names;
  platform.fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    if (entry.is_directory() && !entry.is_name_surrogate() && is_one_of(CHROMIUM_CACHE_DIR_NAMES, entry.name)) {
      names.push_back(entry.name);
    }
  });
  for (const auto& name : names) {
    std::string path = win_path::join(folder, name);
    if (name == kServiceWorker) {
      // Only CacheStorage is measured and renamed to its full relative name; when it is absent,
      // the empty optional adds no row.
      auto row = sub_item_for_path(platform, win_path::join(path, "CacheStorage"), context, skip);
      if (row) row->name = "Service Worker/CacheStorage";
      out.add(std::move(row));
    } else {
      out.add(sub_item_for_path(platform, path, context, skip));
    }
  }
  return out;
}

Rows listed_subpaths(const platform::Platform& platform, const CacheTarget& target, ProgressContext& context,
                     bool skip) {
  Rows out;
  for (const auto& sub_path : target.sub_paths) {
    auto row = sub_item_for_path(platform, win_path::join(target.path, sub_path), context, skip);
    // The row is named by its sub-path as written in the target; a sub-path that cannot be
    // measured adds no row.
    if (row) row->name = sub_path;
    out.add(std::move(row));
  }
  return out;
}

// "C:\...\User Data\Default\IndexedDB\x.leveldb" under "C:\...\User Data" => "Default / IndexedDB / x.leveldb"
std::string position_below(std::string_view row_folder, std::string_view folder) {
  // Example: row_folder "C:\A" and folder "C:\A\Default\IndexedDB" give "\Default\IndexedDB",
  // trimmed to "Default\IndexedDB", shown as "Default / IndexedDB". The min gives an empty result
  // when folder is shorter than row_folder.
  std::string_view relative = folder.substr(std::min(row_folder.size(), folder.size()));
  while (!relative.empty() && win_path::is_separator(relative.front())) relative.remove_prefix(1);
  std::string shown;
  for (char c : relative) {
    if (c == '\\') {
      shown += " / ";
    } else {
      shown += c;
    }
  }
  return shown;
}

Rows leveldb_lost_folders(const platform::Platform& platform, const std::string& folder, ProgressContext& context,
                          bool skip) {
  Rows out;
  auto meta = platform.fs.metadata(folder, true);
  // The profile is searched only when the row folder is a directory.
  if (!meta || !meta->is_directory()) return out;
  std::vector<std::string> found;
  find_profile_lost_folders(platform.fs, folder, 0, found);
  sort_paths(found);
  for (const auto& lost : found) {
    // Cancellation is checked before each found folder; rows already measured are kept.
    if (context.cancelled()) break;
    auto row = sub_item_for_path(platform, lost, context, skip);
    // The row shows the lost folder's parent, e.g. "...\Default\IndexedDB\x.leveldb\lost" becomes
    // "Default / IndexedDB / x.leveldb". A path without a parent is shown itself.
    if (row) row->name = position_below(folder, win_path::parent(lost).value_or(lost));
    out.add(std::move(row));
  }
  return out;
}

Rows measure_target(const platform::Platform& platform, const CacheTarget& target, ProgressContext& context,
                    bool skip) {
  switch (target.mode) {
    case CacheTargetMode::ChromiumCacheDirs:
      return chromium_cache_dirs(platform, target.path, context, skip);
    case CacheTargetMode::ChildrenOfFolder: {
      auto [sum, rows] = dir_size_checked(platform, target.path, context, skip);
      return {sum, std::move(rows)};
    }
    case CacheTargetMode::WholeFolder: {
      Rows out;
      out.add(sub_item_for_path(platform, target.path, context, skip));
      return out;
    }
    case CacheTargetMode::ListedSubpaths:
      return listed_subpaths(platform, target, context, skip);
    case CacheTargetMode::LevelDbLostFolders:
      return leveldb_lost_folders(platform, target.path, context, skip);
  }
  // Reached only by a mode value outside the enum; the zero sum makes the caller skip the row.
  return {};
}

// ChildrenOfFolder keeps the order dir_size_checked returned, and WholeFolder has at most one row.
bool rows_need_sorting(CacheTargetMode mode) {
  return mode == CacheTargetMode::ChromiumCacheDirs || mode == CacheTargetMode::ListedSubpaths ||
         mode == CacheTargetMode::LevelDbLostFolders;
}

// Visits the sub-folders of `folder` by name and path. Links are followed here: only a link needs a
// second look to learn what it leads to.
template <class Visit>
void each_sub_folder(const platform::FileSystem& fs, std::string_view folder, Visit visit) {
  std::vector<std::string> names;
  std::vector<std::string> links;
  auto refused = fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    if (entry.attributes & platform::kAttrReparsePoint) {
      links.push_back(entry.name);
    } else if (entry.is_directory()) {
      names.push_back(entry.name);
    }
  });
  // A listing that returns a failure visits nothing, not even the folders already collected.
  if (refused) return;
  // Each link is checked again by metadata, and links that lead to directories are visited after
  // the plain folders.
  for (const auto& name : links) {
    auto meta = fs.metadata(win_path::join(folder, name), true);
    if (meta && meta->is_directory()) names.push_back(name);
  }
  for (const auto& name : names) visit(name, win_path::join(folder, name));
}

}  // namespace

ScanCategory scan_cache_targets(const platform::Platform& platform, const std::vector<CacheTarget>& rows,
                                Reclaim reclaim, ProgressContext& context, bool skip_node_modules) {
  ScanCategory category;
  for (const auto& target : rows) {
    // A listed-subpaths row may name sub-paths that exist although its base folder cannot be read.
    if (!platform.fs.metadata(target.path, true) && target.mode != CacheTargetMode::ListedSubpaths) continue;
    Rows measured = measure_target(platform, target, context, skip_node_modules);
    // Rows that measured nothing, whether empty, unreadable or cancelled, produce no item.
    if (measured.sum == 0) continue;
    if (rows_need_sorting(target.mode)) sort_sub_items_by_size(measured.rows);
    category.size += measured.sum;
    category.items.push_back(described_item(target.name, target.path, measured.sum, std::move(measured.rows), reclaim));
  }
  return category;
}

void find_profile_lost_folders(const platform::FileSystem& fs, std::string_view folder, uint32_t depth,
                               std::vector<std::string>& found) {
  // Levels 0 to 2 are listed, so stores up to three levels below the profile folder are found. A
  // store is not searched further here; its contents go to find_lost_folders from depth 0.
  if (depth == 3) return;
  each_sub_folder(fs, folder, [&](const std::string& name, const std::string& path) {
    if (is_one_of(LEVELDB_PROFILE_STORES, name)) {
      find_lost_folders(fs, path, 0, found);
    } else {
      find_profile_lost_folders(fs, path, depth + 1, found);
    }
  });
}

void find_lost_folders(const platform::FileSystem& fs, std::string_view folder, uint32_t depth,
                       std::vector<std::string>& found) {
  if (depth == 3) return;
  each_sub_folder(fs, folder, [&](const std::string& name, const std::string& path) {
    // A "lost" folder is recorded and not entered, so "lost" folders nested in it are never
    // reported.
    if (name == "lost") {
      found.push_back(path);
    } else {
      find_lost_folders(fs, path, depth + 1, found);
    }
  });
}

}  // namespace kelpa
