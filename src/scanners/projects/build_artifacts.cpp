/*
 * Finds build output inside projects and shared Cargo target folders, then measures them together.
 * Each project is searched in parallel: find_build_artifacts walks down to kBuildOutputDepth,
 * collecting output folders named for the marker files beside them and any Cargo target-dir
 * settings. keep_generated_output then filters each project's list. Project folders and the
 * qualifying shared targets all go into one MeasuredFolders list, measured once. Results are read
 * back by index into one item per project plus one per shared target.
 */
#include "scanners/projects/build_artifacts.h"

#include <algorithm>

#include "base/tool_output.h"
#include "base/win_path.h"
#include "scan/each_index.h"
#include "scan/orderings.h"
#include "scanners/projects/cargo_target_dir.h"
#include "scanners/projects/generated_output.h"
#include "scanners/projects/measured_folders.h"
#include "scanners/projects/projects.h"
#include "scanners/projects/shared_cargo_target.h"

namespace kelpa {
namespace {

struct ProjectOutput {
  // Points into the caller's projects vector, which must outlive this list.
  const std::string* path;
  size_t first_folder;  // its build output folders in the shared measuring list
  size_t folder_count;
};

// Folders never descended into: any dot folder plus Pods, target, vendor and node_modules. A
// matching name can still be offered itself, such as target beside Cargo.toml.
bool left_out(std::string_view name) {
  return name.starts_with('.') || name == "Pods" || name == "target" || name == "vendor" || name == "node_modules";
}

// std::unique drops only neighbours, so it relies on sort_paths putting paths that paths_equal
// treats as equal next to each other.
void sort_unique_paths(std::vector<std::string>& paths) {
  sort_paths(paths);
  paths.erase(std::unique(paths.begin(), paths.end(),
                          [](const std::string& a, const std::string& b) { return win_path::paths_equal(a, b); }),
              paths.end());
}

// CARGO_TARGET_DIR, then the user's own cargo configuration files.
std::vector<std::string> user_cargo_targets(const platform::Platform& platform, std::string_view home) {
  std::vector<std::string> targets;
  // An unset, empty or all-space CARGO_TARGET_DIR is ignored; a set value is kept as given, while
  // configuration values go through resolve_target_dir against home.
  auto env = platform.env.var("CARGO_TARGET_DIR");
  if (env && !trim_space(*env).empty()) targets.push_back(*env);
  for (std::string_view file : {".cargo/config.toml", ".cargo/config"}) {
    if (auto value = cargo_target_dir(platform.fs, win_path::join(home, file))) {
      targets.push_back(resolve_target_dir(home, *value));
    }
  }
  // Targets that are not existing folders are dropped before sorting.
  std::erase_if(targets, [&](const std::string& target) { return !is_existing_folder(platform.fs, target); });
  sort_unique_paths(targets);
  return targets;
}

bool belongs_to_a_project(std::string_view target, const std::vector<std::string>& projects) {
  // True when the target lies inside or at any project; such a target is left out of the shared
  // items.
  return std::any_of(projects.begin(), projects.end(),
                     [&](const std::string& project) { return win_path::starts_with_components(target, project); });
}

}  // namespace

std::vector<std::string_view> build_output_names(const platform::FileSystem& fs, std::string_view folder) {
  // These three are always looked for. "target" is added beside Cargo.toml, and the JavaScript and
  // Python outputs beside package.json or pyproject.toml; names like ".nx/cache" are nested paths.
  std::vector<std::string_view> names = {"__pycache__", ".next", ".nuxt"};
  if (holds_entry(fs, folder, "Cargo.toml")) names.push_back("target");
  if (holds_entry(fs, folder, "package.json") || holds_entry(fs, folder, "pyproject.toml")) {
    names.insert(names.end(),
                 {"build", "dist", ".turbo", ".parcel-cache", ".svelte-kit", ".nx/cache", ".angular/cache"});
  }
  return names;
}

void find_build_artifacts(const platform::FileSystem& fs, std::string_view folder, uint32_t depth,
                          std::vector<std::string>& artifacts, std::vector<std::string>& shared_targets) {
  // Nothing is offered through a link: what it leads to may be another project's.
  for (auto& found : existing_children(fs, folder, build_output_names(fs, folder))) {
    if (!is_link(fs, found)) artifacts.push_back(std::move(found));
  }
  for (std::string_view file : {".cargo/config.toml", ".cargo/config"}) {
    auto value = cargo_target_dir(fs, win_path::join(folder, file));
    if (!value) continue;
    // The configured value is resolved against this folder, and only an existing folder is kept.
    std::string target = resolve_target_dir(folder, *value);
    if (is_existing_folder(fs, target)) shared_targets.push_back(std::move(target));
  }
  // Depth 0 is the project root. A folder at any depth has its outputs and Cargo settings
  // recorded, but listing stops once depth exceeds kBuildOutputDepth. With a limit of 3, folders
  // at depth 4 are checked but not listed.
  if (depth > kBuildOutputDepth) return;
  std::vector<std::string> children;
  fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    // Left-out names and links are skipped, and each child is confirmed to be a folder before
    // recursing.
    if (!left_out(entry.name) && !entry.is_name_surrogate()) children.push_back(win_path::join(folder, entry.name));
  });
  for (const auto& child : children) {
    if (is_existing_folder(fs, child)) find_build_artifacts(fs, child, depth + 1, artifacts, shared_targets);
  }
}

ScanCategory scan_build_artifacts(const platform::Platform& platform, const std::vector<std::string>& projects,
                                  std::string_view home, ProgressContext& context) {
  std::vector<std::string> shared_targets = user_cargo_targets(platform, home);

  // Every project's output is looked for on its own, all projects at once, since those many small
  // reads are most of the step's time; then it is all measured in one walk, as the dependency step
  // does.
  std::vector<std::vector<std::string>> artifacts_of(projects.size());
  std::vector<std::vector<std::string>> targets_of(projects.size());
  // Each index writes only its own slots, so the parallel calls share no output vector; a project
  // reached after cancellation keeps empty lists.
  for_each_index(projects.size(), [&](size_t i) {
    if (context.cancelled()) return;
    find_build_artifacts(platform.fs, projects[i], 0, artifacts_of[i], targets_of[i]);
    sort_unique_paths(artifacts_of[i]);
  });
  // A folder named like build output may be the project's own: its repository, or else what the
  // folder holds, tells.
  for_each_index(projects.size(), [&](size_t i) {
    if (!context.cancelled()) keep_generated_output(platform, projects[i], artifacts_of[i], context);
    // Whenever cancellation is seen after this point, the project's list is cleared, whether or
    // not the check ran.
    if (context.cancelled()) artifacts_of[i].clear();
  });
  std::vector<ProjectOutput> outputs;
  MeasuredFolders folders;
  for (size_t i = 0; i < projects.size(); ++i) {
    size_t first = folders.size();
    for (auto& artifact : artifacts_of[i]) folders.add(std::move(artifact));
    // Every project gets an entry, even with zero folders, so outputs stays index-aligned with
    // projects.
    outputs.push_back({&projects[i], first, folders.size() - first});
    // Targets found in project configuration join the user's own before a single dedupe.
    shared_targets.insert(shared_targets.end(), targets_of[i].begin(), targets_of[i].end());
  }
  sort_unique_paths(shared_targets);
  size_t first_shared = folders.size();
  for (const auto& target : shared_targets) {
    if (context.cancelled()) break;
    // Only targets outside every project and accepted by is_shared_cargo_target are added; they
    // occupy indices from first_shared to the end.
    if (!belongs_to_a_project(target, projects) && is_shared_cargo_target(platform, home, target)) {
      folders.add(target);
    }
  }
  folders.measure(platform, context);

  ScanCategory category;
  auto add = [&](ScanItem item) {
    category.size += item.size;
    category.items.push_back(std::move(item));
  };
  for (const auto& output : outputs) {
    std::vector<SubItem> rows;
    uint64_t total = 0;
    for (size_t i = output.first_folder; i < output.first_folder + output.folder_count; ++i) {
      if (folders.size_of(i) == 0) continue;
      // Row names are given relative to the project by name_below.
      rows.push_back(folders.row(i, name_below(folders.path(i), *output.path)));
      total += folders.size_of(i);
    }
    // The offerable check comes after measuring, so a project that fails it is measured but gets
    // no item.
    if (total == 0 || !is_offerable_path(*output.path)) continue;
    sort_sub_items_by_size(rows);
    add(ScanItem{display_name(*output.path), *output.path, total, std::move(rows),
                 std::string(kBuildArtifactsExplanation), Reclaim::Costly});
  }
  for (size_t i = first_shared; i < folders.size(); ++i) {
    if (folders.size_of(i) == 0) continue;
    const std::string& path = folders.path(i);
    // Each shared target is its own item, with one row named by its full path.
    add(ScanItem{std::string(kSharedTargetName),
                 path,
                 folders.size_of(i),
                 {folders.row(i, path)},
                 std::string(kSharedTargetExplanation),
                 Reclaim::Costly});
  }
  // Project and shared items are ordered together by size.
  sort_items_by_size(category.items);
  return category;
}

}  // namespace kelpa
