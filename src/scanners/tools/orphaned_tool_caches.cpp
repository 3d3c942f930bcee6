#include "scanners/tools/orphaned_tool_caches.h"

#include <algorithm>
#include <optional>

#include "base/backslashed.h"
#include "base/win_path.h"
#include "scan/folder_walk.h"
#include "scan/orderings.h"
#include "scan/path_helpers.h"
#include "scanners/catalog.h"
#include "scanners/locations/ai_cache_locations.h"
#include "scanners/locations/developer_cache_locations.h"
#include "scanners/locations/folder_parts.h"
#include "scanners/outside/outside_tool.h"
#include "scanners/tools/project_wrappers.h"

namespace kelpa {
namespace {

// The folders the developer and AI cache rows offer: each is offered there, and an orphaned row
// offers nothing that equals one, lies inside one or holds one.
std::vector<std::string> offered_elsewhere(const platform::Environment& env, std::string_view home) {
  std::vector<std::string> folders;
  for (auto rows : {developer_cache_locations(env, home), ai_cache_locations(env, home)}) {
    for (auto& row : rows) folders.push_back(std::move(row.path));
  }
  return folders;
}

bool overlaps_any(std::string_view folder, const std::vector<std::string>& others) {
  return std::any_of(others.begin(), others.end(), [&](const std::string& other) {
    return win_path::starts_with_components(folder, other) || win_path::starts_with_components(other, folder);
  });
}

// The wrappers that the projects hold, looked for once a scan needs them and then for every row.
class WrappersInProjects {
 public:
  WrappersInProjects(const platform::FileSystem& fs, const std::vector<std::string>& projects, ProgressContext& context)
      : fs_(fs), projects_(projects), context_(context) {}

  bool any_of(std::span<const std::string_view> wrappers) {
    if (wrappers.empty()) return false;
    if (!found_) found_ = names_in_projects(fs_, projects_, all_wrappers(), context_);
    return std::any_of(wrappers.begin(), wrappers.end(), [&](std::string_view wrapper) {
      return std::find(found_->begin(), found_->end(), wrapper) != found_->end();
    });
  }

 private:
  static std::vector<std::string_view> all_wrappers() {
    std::vector<std::string_view> names;
    for (const auto& row : ORPHANED_TOOL_CACHES) names.insert(names.end(), row.wrappers.begin(), row.wrappers.end());
    return names;
  }

  const platform::FileSystem& fs_;
  const std::vector<std::string>& projects_;
  ProgressContext& context_;
  std::optional<std::vector<std::string_view>> found_;
};

// The downloads' sizes, from the one walk that also tells whether anything in the tool's folder was
// written since `since`: each download is a starting folder of its own, and so is every folder
// around them, walked for its times alone. Nothing when something was, or when the walk did not
// end, so an unfinished look never counts as a long-unused folder.
std::optional<std::vector<uint64_t>> idle_download_sizes(const platform::Platform& platform, std::string_view folder,
                                                         const std::vector<std::string>& downloads, uint64_t since,
                                                         ProgressContext& context) {
  auto own = platform.fs.metadata(folder, true);
  uint64_t newest = own ? own->mtime : 0;
  std::vector<std::string> roots = downloads;
  visit_around(platform.fs, folder, downloads, [&](std::string path, const platform::DirEntry& entry, AroundKind kind) {
    if (entry.is_name_surrogate()) return;
    newest = std::max(newest, entry.mtime);
    if (kind == AroundKind::Part && entry.is_directory()) roots.push_back(std::move(path));
  });
  auto walked = walk_folders(platform, roots, 0, WalkSettings{&context, false});
  for (const auto& tree : walked) newest = std::max(newest, tree.newest);
  if (context.cancelled() || newest >= since) return std::nullopt;
  std::vector<uint64_t> sizes;
  for (size_t at = 0; at < downloads.size(); ++at) sizes.push_back(walked[at].bytes);
  return sizes;
}

}  // namespace

ScanCategory scan_orphaned_caches(const platform::Platform& platform, std::string_view home,
                                  const std::vector<std::string>& projects, uint64_t now, ProgressContext& context) {
  ScanCategory category;
  const std::vector<std::string> elsewhere = offered_elsewhere(platform.env, home);
  WrappersInProjects wrappers(platform.fs, projects, context);
  const uint64_t idle_since = now > kToolIdleSeconds ? now - kToolIdleSeconds : 0;
  for (const auto& row : ORPHANED_TOOL_CACHES) {
    if (context.cancelled()) break;
    const std::string folder = win_path::join(home, row.folder);
    if (!is_existing_folder(platform.fs, folder)) continue;
    std::vector<std::string_view> downloads;
    std::vector<std::string> paths;
    for (std::string_view download : row.downloads) {
      std::string path = win_path::join(folder, download);
      if (!is_existing_folder(platform.fs, path) || overlaps_any(path, elsewhere)) continue;
      downloads.push_back(download);
      paths.push_back(std::move(path));
    }
    if (downloads.empty()) continue;
    if (program_installed(platform.processes, row.command) || wrappers.any_of(row.wrappers)) continue;
    auto sizes = idle_download_sizes(platform, folder, paths, idle_since, context);
    if (!sizes) continue;
    ScanItem item{std::string(row.display_name), folder, 0, {}, std::nullopt, row.reclaim};
    for (size_t at = 0; at < downloads.size(); ++at) {
      uint64_t size = (*sizes)[at];
      if (size == 0) continue;
      std::string name = backslashed(std::string(row.folder) + "/" + std::string(downloads[at]));
      item.sub_items.push_back({std::move(name), std::move(paths[at]), size, "directory", "confirmed"});
      item.size += size;
    }
    if (item.size == 0) continue;
    if (auto text = item_description(row.display_name)) item.explanation = std::string(*text);
    category.items.push_back(std::move(item));
  }
  sort_items_by_size(category.items);
  for (const auto& item : category.items) category.size += item.size;
  return category;
}

}  // namespace kelpa
