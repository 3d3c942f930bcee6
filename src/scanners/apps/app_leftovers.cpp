/*
 * Reports app-data folders that nothing installed or in use accounts for, one item per area that
 * has rows. app_leftovers_for runs the three areas in order. For each area, area_rows lists the
 * folder and puts every child through is_folder, passes, holds_path_folder and the known-folder
 * check before measuring it, so an excluded folder is never walked. The InstalledAppIndex is only
 * read, and all areas share it.
 */
#include "scanners/apps/app_leftovers.h"

#include <algorithm>
#include <span>

#include "base/win_path.h"
#include "platform/text_case.h"
#include "platform/utf8.h"
#include "scan/keep_list.h"
#include "scan/orderings.h"
#include "scan/path_helpers.h"
#include "scan/walkers.h"
#include "scanners/apps/tool_manager_folders.h"
#include "scanners/described_item.h"
#include "scanners/locations/known_folders.h"

namespace kelpa {
namespace {

// Applies both to the candidate's normalised name and to each installed name it is compared with.
constexpr size_t kShortestName = 4;

enum class AreaTest { ByName, ByPackage };

struct LeftoverArea {
  std::string_view name;
  std::string folder;
  AreaTest test;
  std::string_view confidence;
};

bool listed(std::span<const std::string_view> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Short installed names take no part: "qq" would keep every folder holding those two letters.
bool matches_installed_name(const InstalledAppIndex& index, std::string_view name) {
  // A match in either direction keeps the folder: with "slack" installed, "slackhelper" is kept
  // because it contains it, and "lack" is kept because it lies inside it.
  return std::any_of(index.installed_names.begin(), index.installed_names.end(), [&](const std::string& installed) {
    if (installed.size() < kShortestName) return false;
    return installed.find(name) != std::string::npos || name.find(installed) != std::string_view::npos;
  });
}

bool passes(const LeftoverArea& area, const InstalledAppIndex& index, std::string_view name) {
  if (area.test == AreaTest::ByPackage) {
    // With no package families at all, as when the package query failed, nothing in Packages is
    // reported. Otherwise a folder is reported when its lower-cased name is no listed family.
    return !index.package_families.empty() && !index.package_families.count(unicode_lower(name));
  }
  std::string normalised = normalize_app_name(name);
  // Rejects in this order: names under four characters after normalising, skip names, tool-manager
  // folders, then installed names.
  return normalised.size() >= kShortestName && !listed(kLeftoverSkipNames, normalised) &&
         !listed(kToolManagerFolders, normalised) && !matches_installed_name(index, normalised);
}

// A folder one of the user's PATH folders lies in holds programs the user runs, whatever its name:
// judged where the folder is written and where it really lies.
bool holds_path_folder(const platform::FileSystem& fs, const InstalledAppIndex& index, const std::string& path) {
  std::vector<std::string> places = {path};
  if (auto real = fs.real_location(path)) places.push_back(std::move(*real));
  return std::any_of(index.path_folders.begin(), index.path_folders.end(),
                     [&](const std::string& folder) { return matches_keep_list(folder, places); });
}

bool is_folder(const platform::FileSystem& fs, const platform::DirEntry& entry, const std::string& path) {
  // A link counts as a folder only when its target resolves and is a folder, so a broken link is
  // passed over.
  if (!entry.is_name_surrogate()) return entry.is_directory();
  auto target = fs.metadata(path, true);
  return target && target->is_directory();
}

std::vector<SubItem> area_rows(const platform::Platform& platform, const InstalledAppIndex& index,
                               const LeftoverArea& area, const std::vector<std::string>& known_folders,
                               ProgressContext& progress, bool skip_node_modules) {
  std::vector<SubItem> rows;
  if (!platform.fs.metadata(area.folder, true)) return rows;
  std::vector<platform::DirEntry> entries;
  // Children are collected in full before any is measured, and the area gives no rows when
  // list_dir's result tests true.
  if (platform.fs.list_dir(area.folder, [&](const platform::DirEntry& e) { entries.push_back(e); })) return rows;
  for (const auto& entry : entries) {
    if (entry.name.starts_with('.')) continue;
    std::string path = win_path::join(area.folder, entry.name);
    if (!is_folder(platform.fs, entry, path) || !passes(area, index, entry.name)) continue;
    if (holds_path_folder(platform.fs, index, path)) continue;
    // A folder a known-location row counts is shown there; here it would count twice.
    if (matches_keep_list(path, known_folders)) continue;
    SizeAndFiles walked = path_size_walked(platform, path, progress, skip_node_modules);
    // Folders below kLeftoverMinimumBytes (1 MiB), and those the progress context will not offer,
    // are dropped.
    if (walked.bytes < kLeftoverMinimumBytes || !progress.offerable(path)) continue;
    // The row shows the folder's own name and records the skip_node_modules setting in its
    // MeasureRules along with the walk's holds_skipped flag.
    rows.push_back(SubItem{entry.name, std::move(path), walked.bytes, "directory", std::string(area.confidence),
                           MeasureRules{skip_node_modules, false}, walked.holds_skipped});
  }
  return rows;
}

}  // namespace

ScanCategory app_leftovers_for(const platform::Platform& platform, const InstalledAppIndex& index,
                               std::string_view home, ProgressContext& progress, bool skip_node_modules) {
  const platform::Environment& env = platform.env;
  const LeftoverArea areas[] = {
      {"Uninstalled App Data (Roaming)", roaming_appdata_path(env, home, ""), AreaTest::ByName, "review"},
      {"Uninstalled App Data (Local)", local_appdata_path(env, home, ""), AreaTest::ByName, "review"},
      {"Uninstalled Store App Data", local_appdata_path(env, home, "Packages"), AreaTest::ByPackage, "confirmed"},
  };
  // Computed once and shared by all three areas.
  const auto known_folders = known_location_folders(env, home);
  ScanCategory category;
  for (const auto& area : areas) {
    auto rows = area_rows(platform, index, area, known_folders, progress, skip_node_modules);
    if (rows.empty()) continue;
    uint64_t size = 0;
    // An area's size is the sum of its rows, so rows of 3 MiB and 2 MiB give 5 MiB, which is also
    // added to the category total.
    for (const auto& row : rows) size += row.size;
    sort_leftover_sub_items(rows);
    category.size += size;
    category.items.push_back(described_item(std::string(area.name), platform::to_valid_utf8(area.folder), size,
                                            std::move(rows), Reclaim::Judgment));
  }
  return category;
}

ScanCategory scan_app_leftovers(const platform::Platform& platform, std::string_view home, ProgressContext& progress,
                                bool skip_node_modules) {
  // A fresh index is built on every call, so apps installed or removed since the last scan are
  // seen.
  return app_leftovers_for(platform, build_installed_app_index(platform, home), home, progress, skip_node_modules);
}

}  // namespace kelpa
