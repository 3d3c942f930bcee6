/*
 * Measures the Chromium cache folders found directly inside an app folder, and finds and measures
 * the LevelDB "lost" repair folders inside a profile's stores. For the lost folders,
 * leveldb_lost_folder_rows first checks that the row folder is a directory. It then has
 * find_profile_lost_folders search down to the store folders, and find_lost_folders search inside
 * each store for "lost". The paths found are sorted, measured through sub_item_for_path, and named
 * by where their parent lies, via position_below.
 */
#include "scanners/locations/chromium_profiles.h"

#include <algorithm>

#include "base/win_path.h"
#include "scan/orderings.h"
#include "scan/walkers.h"

namespace kelpa {
namespace {

// The one cache name whose folder is not measured whole: only its CacheStorage child is measured.
constexpr std::string_view kServiceWorker = "Service Worker";

template <size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "C:\...\User Data\Default\IndexedDB\x.leveldb" under "C:\...\User Data" => "Default / IndexedDB / x.leveldb"
std::string position_below(std::string_view row_folder, std::string_view folder) {
  // Clamped, so a folder shorter than the row folder yields an empty name instead of an
  // out-of-range substr.
  std::string_view relative = folder.substr(std::min(row_folder.size(), folder.size()));
  while (!relative.empty() && win_path::is_separator(relative.front())) relative.remove_prefix(1);
  std::string shown;
  for (char c : relative) {
    // Only backslashes become " / "; e.g. "Default\IndexedDB\x.leveldb" shows as "Default /
    // IndexedDB / x.leveldb".
    if (c == '\\') {
      shown += " / ";
    } else {
      shown += c;
    }
  }
  return shown;
}

// Visits the sub-folders of `folder` by name and path. Links are followed here: only a link needs a
// second look to learn what it leads to.
template <class Visit>
void each_sub_folder(const platform::FileSystem& fs, std::string_view folder, Visit visit) {
  std::vector<std::string> names;
  std::vector<std::string> links;
  // A link's listing entry does not tell what it leads to, so links are set aside and looked up
  // with metadata once the listing is done.
  auto refused = fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    if (entry.attributes & platform::kAttrReparsePoint) {
      links.push_back(entry.name);
    } else if (entry.is_directory()) {
      names.push_back(entry.name);
    }
  });
  // A folder that cannot be listed visits nothing.
  if (refused) return;
  for (const auto& name : links) {
    auto meta = fs.metadata(win_path::join(folder, name), true);
    if (meta && meta->is_directory()) names.push_back(name);
  }
  // Plain folders are visited first, in listing order, then the links that lead to folders.
  for (const auto& name : names) visit(name, win_path::join(folder, name));
}

}  // namespace

// The "Service Worker" folder counts only for its CacheStorage; the rest of it is app state.
std::vector<SubItem> chromium_cache_dir_rows(const platform::Platform& platform, const std::string& folder,
                                             ProgressContext& context, bool skip_node_modules) {
  std::vector<SubItem> rows;
  if (context.cancelled()) return rows;
  std::vector<std::string> names;
  platform.fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    // Names match exactly and in full; links are not entered.
    if (entry.is_directory() && !entry.is_name_surrogate() && is_one_of(CHROMIUM_CACHE_DIR_NAMES, entry.name)) {
      names.push_back(entry.name);
    }
  });
  for (const auto& name : names) {
    std::string path = win_path::join(folder, name);
    // Measures "Service Worker\CacheStorage" instead of "Service Worker"; when it gives no row,
    // nothing is added for it.
    if (name == kServiceWorker) {
      auto row = sub_item_for_path(platform, win_path::join(path, "CacheStorage"), context, skip_node_modules);
      if (!row) continue;
      row->name = "Service Worker\\CacheStorage";
      rows.push_back(std::move(*row));
    } else if (auto row = sub_item_for_path(platform, path, context, skip_node_modules)) {
      rows.push_back(std::move(*row));
    }
  }
  return rows;
}

std::vector<SubItem> leveldb_lost_folder_rows(const platform::Platform& platform, const std::string& folder,
                                              ProgressContext& context, bool skip_node_modules) {
  std::vector<SubItem> rows;
  auto meta = platform.fs.metadata(folder, true);
  if (!meta || !meta->is_directory()) return rows;
  std::vector<std::string> found;
  // Depth starts at 0, so stores are sought from one to three levels below the folder.
  find_profile_lost_folders(platform.fs, folder, 0, found);
  // Sorted so that rows come in path order whatever order the listings returned.
  sort_paths(found);
  for (const auto& lost : found) {
    // Rows measured before cancellation are kept.
    if (context.cancelled()) break;
    auto row = sub_item_for_path(platform, lost, context, skip_node_modules);
    if (!row) continue;
    // Named by the lost folder's parent: "...\User Data\Default\IndexedDB\x.leveldb\lost" gives
    // "Default / IndexedDB / x.leveldb".
    row->name = position_below(folder, win_path::parent(lost).value_or(lost));
    rows.push_back(std::move(*row));
  }
  return rows;
}

void find_profile_lost_folders(const platform::FileSystem& fs, std::string_view folder, uint32_t depth,
                               std::vector<std::string>& found) {
  if (depth == 3) return;
  each_sub_folder(fs, folder, [&](const std::string& name, const std::string& path) {
    // A store is searched only for "lost" folders and never for further stores inside it.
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
    // A "lost" folder is recorded and not entered, so nothing is found inside it.
    if (name == "lost") {
      found.push_back(path);
    } else {
      find_lost_folders(fs, path, depth + 1, found);
    }
  });
}

}  // namespace kelpa
