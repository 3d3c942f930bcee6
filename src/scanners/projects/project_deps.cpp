#include "scanners/projects/project_deps.h"

#include <optional>

#include "scan/each_index.h"
#include "scan/orderings.h"
#include "scanners/projects/dependency_parts.h"
#include "scanners/projects/measured_folders.h"
#include "scanners/projects/project_activity.h"
#include "scanners/projects/projects.h"

namespace kelpa {
namespace {

// What the probe of one idle project found: how long it has been idle and which of its dependency
// folders, or parts of them, may be offered.
struct IdleProbe {
  uint64_t idle = 0;
  DependencyParts parts;
};

struct IdleProject {
  const std::string* path;
  uint64_t idle;
  size_t first_folder;  // its dependency folders in the shared measuring list
  size_t folder_count;
  const std::vector<std::string>* left;
};

// The fixed text, then what stays of the folders not offered whole.
std::string explanation(const std::vector<std::string>& left) {
  std::string text(kProjectDepsExplanation);
  for (const auto& sentence : left) text += " " + sentence;
  return text;
}

}  // namespace

std::vector<std::string_view> dependency_dir_names(const platform::FileSystem& fs, std::string_view project) {
  std::vector<std::string_view> names = {"node_modules", ".venv", "venv", ".gradle"};
  if (holds_entry(fs, project, "composer.json") || holds_entry(fs, project, "Gemfile")) names.push_back("vendor");
  if (holds_entry(fs, project, "Podfile")) names.push_back("Pods");
  return names;
}

ScanCategory scan_project_deps(const platform::Platform& platform, const std::vector<std::string>& projects,
                               uint64_t now, ProgressContext& context) {
  // Each project is probed on its own, all of them at once, since the probes' many small reads are
  // most of the step's time; then every idle project's folders are measured in one walk, so the
  // workers share out all of them instead of starting afresh for each.
  std::vector<std::optional<IdleProbe>> probes(projects.size());
  for_each_index(projects.size(), [&](size_t i) {
    if (context.cancelled()) return;
    uint64_t last = last_activity(platform.fs, projects[i]);
    if (last == 0) return;
    uint64_t idle = now > last ? now - last : 0;
    if (idle < kIdleSeconds) return;
    const std::string& project = projects[i];
    auto folders = existing_children(platform.fs, project, dependency_dir_names(platform.fs, project));
    probes[i] = IdleProbe{idle, dependency_parts(platform, project, folders, context)};
  });
  std::vector<IdleProject> idle_projects;
  MeasuredFolders folders;
  for (size_t i = 0; i < projects.size(); ++i) {
    if (!probes[i]) continue;
    size_t first = folders.size();
    for (auto& folder : probes[i]->parts.folders) folders.add(std::move(folder));
    idle_projects.push_back({&projects[i], probes[i]->idle, first, folders.size() - first, &probes[i]->parts.left});
  }
  folders.measure(platform, context);

  ScanCategory category;
  for (const auto& project : idle_projects) {
    std::vector<SubItem> rows;
    uint64_t total = 0;
    for (size_t i = project.first_folder; i < project.first_folder + project.folder_count; ++i) {
      if (folders.size_of(i) == 0) continue;
      rows.push_back(folders.row(i, name_below(folders.path(i), *project.path)));
      total += folders.size_of(i);
    }
    if (total == 0 || !is_offerable_path(*project.path)) continue;
    sort_sub_items_by_size(rows);
    category.items.push_back(ScanItem{display_name(*project.path) + " \u2014 idle " + idle_age_label(project.idle),
                                      *project.path, total, std::move(rows), explanation(*project.left),
                                      Reclaim::Costly});
    category.size += total;
  }
  sort_items_by_size(category.items);
  return category;
}

}  // namespace kelpa
