/*
 * Finds software projects below root folders by a depth-limited walk that stops at the first
 * folder showing a marker file or an Xcode project, then drops duplicate paths that reach one
 * folder. Each child's listing serves both its Xcode test and the walk below it, so no folder is
 * listed twice.
 */
#include "scanners/projects/projects.h"

#include <map>
#include <utility>

#include "base/win_path.h"
#include "platform/utf8.h"

namespace kelpa {
namespace {

using Listing = std::vector<platform::DirEntry>;

// `pass`, when given, hears of a folder it was refused.
bool list(const platform::FileSystem& fs, std::string_view folder, Listing& entries, ProgressContext* pass = nullptr) {
  // Cleared first, since callers reuse one buffer across folders.
  entries.clear();
  auto failure = fs.list_dir(folder, [&](const platform::DirEntry& entry) { entries.push_back(entry); });
  if (pass) pass->note_listing(failure);
  return !failure;
}

bool has_marker(const platform::FileSystem& fs, std::string_view folder) {
  for (std::string_view marker : kProjectMarkers) {
    if (holds_entry(fs, folder, marker)) return true;
  }
  return false;
}

bool has_xcode_project(const Listing& entries) {
  for (const auto& entry : entries) {
    if (std::string_view(entry.name).ends_with(kXcodeProjectSuffix)) return true;
  }
  return false;
}

bool passed_over(const platform::DirEntry& entry) {
  if (entry.name.starts_with('.') || entry.name == "AppData" || entry.name == "node_modules") return true;
  // Files are never entered, and name surrogates such as links and junctions are skipped so the
  // walk does not follow them.
  return !entry.is_directory() || entry.is_name_surrogate();
}

// The entries of one listed folder. A child that is no project is listed once, for the
// ".xcodeproj" test, and that same listing is what the search below it walks.
void search(const platform::FileSystem& fs, std::string_view folder, const Listing& entries, uint32_t depth,
            ProgressContext& context, std::vector<std::string>& projects) {
  Listing children;
  for (const auto& entry : entries) {
    if (passed_over(entry)) continue;
    std::string path = win_path::join(folder, entry.name);
    report_scan_progress(context, path, 0);
    // A marker is checked before any listing, so a project is never walked into.
    if (has_marker(fs, path)) {
      projects.push_back(std::move(path));
      continue;
    }
    bool listed = list(fs, path, children, &context);
    if (listed && has_xcode_project(children)) {
      projects.push_back(std::move(path));
      continue;
    }
    // With a search depth of 3, entries at level 3 are still tested for markers and Xcode
    // projects, but nothing below them is searched; a refused listing or a cancel skips just this
    // child.
    if (!listed || depth + 1 > kProjectSearchDepth || context.cancelled()) continue;
    search(fs, path, children, depth + 1, context, projects);
  }
}

}  // namespace

bool holds_entry(const platform::FileSystem& fs, std::string_view folder, std::string_view name) {
  return fs.metadata(win_path::join(folder, name), true).ok();
}

std::vector<std::string> project_roots(const platform::FileSystem& fs, std::string_view home,
                                       const std::vector<std::string>& extra_roots) {
  std::vector<std::string> roots;
  for (std::string_view name : kProjectRootNames) roots.push_back(win_path::join(home, name));
  roots.insert(roots.end(), extra_roots.begin(), extra_roots.end());
  // Links are followed, so a root that is a link to a folder is kept.
  std::erase_if(roots, [&](const std::string& root) { return !is_existing_folder(fs, root); });
  return roots;
}

void find_projects(const platform::FileSystem& fs, std::string_view folder, uint32_t depth, ProgressContext& context,
                   std::vector<std::string>& projects) {
  // Checks depth and cancellation before listing, so a call past the limit reads nothing.
  if (depth > kProjectSearchDepth || context.cancelled()) return;
  Listing entries;
  if (!list(fs, folder, entries, &context)) return;
  search(fs, folder, entries, depth, context, projects);
}

void keep_one_path_per_place(const platform::FileSystem& fs, std::vector<std::string>& projects) {
  auto is_real = [&fs](const std::string& path) {
    auto real = fs.real_location(path);
    // A path is real when the file system resolves it to the same text, so a route through a link
    // is not.
    return real && win_path::paths_equal(*real, path);
  };
  // Each place's identity and where its path stands among those kept so far.
  std::map<std::pair<uint64_t, uint64_t>, size_t> places;
  std::vector<std::string> kept;
  for (auto& path : projects) {
    auto id = fs.file_id(path);
    // Without an identity the path cannot be compared and is kept as is.
    if (!id) {
      kept.push_back(std::move(path));
      continue;
    }
    // The volume and index pair identifies one place; the first path found claims a slot in kept.
    auto [place, first] = places.try_emplace({id->volume, id->index}, kept.size());
    if (first) {
      kept.push_back(std::move(path));
    } else if (!is_real(kept[place->second]) && is_real(path)) {
      kept[place->second] = std::move(path);
    }
  }
  projects = std::move(kept);
}

bool is_project_dir(const platform::FileSystem& fs, std::string_view folder) {
  if (has_marker(fs, folder)) return true;
  Listing entries;
  return list(fs, folder, entries) && has_xcode_project(entries);
}

bool is_link(const platform::FileSystem& fs, std::string_view path) {
  auto meta = fs.metadata(path, false);
  return meta && meta->is_name_surrogate();
}

std::vector<std::string> existing_children(const platform::FileSystem& fs, std::string_view base,
                                           const std::vector<std::string_view>& names) {
  std::vector<std::string> children;
  for (std::string_view name : names) {
    std::string path = win_path::join(base, name);
    if (is_existing_folder(fs, path)) children.push_back(std::move(path));
  }
  return children;
}

std::string display_name(std::string_view path) {
  return platform::to_valid_utf8(win_path::file_name(path).value_or(""));
}

std::string name_below(std::string_view folder, std::string_view project) {
  if (!win_path::starts_with_components(folder, project)) return platform::to_valid_utf8(folder);
  auto inside = win_path::components(folder);
  size_t skipped = win_path::components(project).size();
  // A folder equal to the project has no components past it and gets an empty name.
  if (skipped >= inside.size()) return "";
  // Slices the original text from the first component past the project, keeping its own
  // separators, so "C:\p\.nx/cache" under "C:\p" gives ".nx/cache".
  const char* start = inside[skipped].text.data();
  return platform::to_valid_utf8(folder.substr(static_cast<size_t>(start - folder.data())));
}

}  // namespace kelpa
