/*
 * Measures a list of cache targets into one ScanCategory. Each target's mode picks how its folder
 * becomes sub-item rows, and Rows carries those rows together with their byte total.
 * scan_cache_targets skips targets it cannot read and targets of zero bytes. It sorts by size the
 * rows gathered from several sources, and builds each item through described_item with the single
 * reclaim the caller gives for the whole list.
 */
#include "scanners/locations/cache_targets.h"

#include <algorithm>
#include <optional>

#include "base/backslashed.h"
#include "base/win_path.h"
#include "scan/orderings.h"
#include "scan/walkers.h"
#include "scanners/described_item.h"
#include "scanners/locations/chromium_profiles.h"

namespace kelpa {
namespace {

// Keeps rows and their total together, so in every mode but children-of-folder the item size is
// exactly the sum of its rows.
struct Rows {
  uint64_t sum = 0;
  std::vector<SubItem> rows;

  void add(std::optional<SubItem> row) {
    // A path that yields no sub-item is skipped and adds nothing to the sum.
    if (!row) return;
    sum += row->size;
    rows.push_back(std::move(*row));
  }
};

// Wraps helpers that return a plain vector, adding up their sizes.
Rows summed(std::vector<SubItem> rows) {
  Rows out;
  for (auto& row : rows) out.add(std::move(row));
  return out;
}

Rows listed_subpaths(const platform::Platform& platform, const CacheTarget& target, ProgressContext& context,
                     bool skip) {
  Rows out;
  for (const auto& sub_path : target.sub_paths) {
    auto row = sub_item_for_path(platform, win_path::join(target.path, sub_path), context, skip);
    // The row is renamed after its listed subpath through backslashed, replacing the name that
    // sub_item_for_path gave it.
    if (row) row->name = backslashed(sub_path);
    out.add(std::move(row));
  }
  return out;
}

// "IntelliJIdea2024.1", "Rider2023.3" => true; "Toolbox", "2024.1" => false
bool names_an_ide_release(std::string_view name) {
  size_t dot = name.rfind('.');
  // "IntelliJIdea2024.1" passes these checks: the dot sits at 16 and is not the last character.
  // "2024.1" fails because its dot sits at 4, leaving no room for four year digits and a name, and
  // "Toolbox" fails because it has no dot.
  if (dot == std::string_view::npos || dot < 5 || dot + 1 == name.size()) return false;
  auto digits = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::string_view year = name.substr(dot - 4, 4);
  // For "IntelliJIdea2024.1" the year is "2024", which starts with "20"; the part after the dot is
  // "1", and the prefix "IntelliJIdea" is not all digits, so the name counts as a release.
  return digits(year) && year.starts_with("20") && digits(name.substr(dot + 1)) && !digits(name.substr(0, dot - 4));
}

Rows ide_system_folders(const platform::Platform& platform, const CacheTarget& target, ProgressContext& context,
                        bool skip) {
  std::vector<std::string> releases;
  platform.fs.list_dir(target.path, [&](const platform::DirEntry& entry) {
    // Name surrogates such as junctions are left out, so a linked release folder is not measured.
    if (entry.is_directory() && !entry.is_name_surrogate() && names_an_ide_release(entry.name)) {
      releases.push_back(entry.name);
    }
  });
  Rows out;
  for (const auto& release : releases) {
    for (const auto& sub_path : target.sub_paths) {
      // Each row is named after release plus subpath, so rows from different releases stay apart.
      std::string relative = win_path::join(release, sub_path);
      auto row = sub_item_for_path(platform, win_path::join(target.path, relative), context, skip);
      if (row) row->name = backslashed(relative);
      out.add(std::move(row));
    }
  }
  return out;
}

Rows measure_target(const platform::Platform& platform, const CacheTarget& target, ProgressContext& context,
                    bool skip) {
  switch (target.mode) {
    case CacheTargetMode::ChromiumCacheDirs:
      return summed(chromium_cache_dir_rows(platform, target.path, context, skip));
    case CacheTargetMode::ChildrenOfFolder: {
      // Here the walker's own total becomes the item size, not a sum over the rows.
      auto [sum, rows] = dir_size_checked(platform, target.path, context, skip);
      return {sum, std::move(rows)};
    }
    case CacheTargetMode::WholeFolder: {
      Rows out;
      // A single row stands for the whole folder; when sub_item_for_path yields nothing, the
      // target has no rows and a sum of zero.
      out.add(sub_item_for_path(platform, target.path, context, skip));
      return out;
    }
    case CacheTargetMode::ListedSubpaths: return listed_subpaths(platform, target, context, skip);
    case CacheTargetMode::LevelDbLostFolders:
      return summed(leveldb_lost_folder_rows(platform, target.path, context, skip));
    case CacheTargetMode::IdeSystemFolders: return ide_system_folders(platform, target, context, skip);
  }
  // A mode outside the enum yields empty Rows, which the caller drops as zero bytes.
  return {};
}

// Children-of-folder and whole-folder rows keep the order the walker gave; rows gathered from
// several paths or folders are sorted by size.
bool rows_need_sorting(CacheTargetMode mode) {
  return mode == CacheTargetMode::ChromiumCacheDirs || mode == CacheTargetMode::ListedSubpaths ||
         mode == CacheTargetMode::LevelDbLostFolders || mode == CacheTargetMode::IdeSystemFolders;
}

}  // namespace

ScanCategory scan_cache_targets(const platform::Platform& platform, const std::vector<CacheTarget>& rows,
                                Reclaim reclaim, ProgressContext& context, bool skip_node_modules) {
  ScanCategory category;
  for (const auto& target : rows) {
    // A listed-subpaths row may name sub-paths that exist although its base folder cannot be read.
    if (!platform.fs.metadata(target.path, true) && target.mode != CacheTargetMode::ListedSubpaths) continue;
    Rows measured = measure_target(platform, target, context, skip_node_modules);
    // A target that measures zero bytes makes no item and leaves the category total unchanged.
    if (measured.sum == 0) continue;
    if (rows_need_sorting(target.mode)) sort_sub_items_by_size(measured.rows);
    category.size += measured.sum;
    // Every item from one call gets the reclaim passed by the caller, whatever the target.
    category.items.push_back(described_item(target.name, target.path, measured.sum, std::move(measured.rows), reclaim));
  }
  return category;
}

}  // namespace kelpa
