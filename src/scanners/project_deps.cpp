/*
 * Finds projects idle for at least kIdleSeconds and offers their dependency folders. The first
 * pass skips projects with no activity time or recent activity. It appends each idle project's
 * existing dependency folders to one MeasuredFolders list, recording the index range. After a
 * single measure call, the second pass reads sizes back by those ranges into one item per project,
 * sorted by size.
 */
#include "scanners/project_deps.h"

#include "platform/utf8.h"
#include "scan/orderings.h"
#include "scanners/measured_folders.h"
#include "scanners/project_activity.h"
#include "scanners/projects.h"

namespace kelpa {
namespace {

struct IdleProject {
  // Points into the caller's projects vector, which must outlive this list.
  const std::string* path;
  uint64_t idle;
  size_t first_folder;  // its dependency folders in the shared measuring list
  size_t folder_count;
};

}  // namespace

std::vector<std::string_view> dependency_dir_names(const platform::FileSystem& fs, std::string_view project) {
  // These four are always looked for; "vendor" is added beside composer.json or Gemfile, and
  // "Pods" beside Podfile.
  std::vector<std::string_view> names = {"node_modules", ".venv", "venv", ".gradle"};
  if (holds_entry(fs, project, "composer.json") || holds_entry(fs, project, "Gemfile")) names.push_back("vendor");
  if (holds_entry(fs, project, "Podfile")) names.push_back("Pods");
  return names;
}

ScanCategory scan_project_deps(const platform::Platform& platform, const std::vector<std::string>& projects,
                               uint64_t now, ProgressContext& context) {
  // The idle projects are found first and all their folders measured in one walk, so the workers
  // share out every project's folders instead of starting afresh for each.
  std::vector<IdleProject> idle_projects;
  MeasuredFolders folders;
  for (const auto& project : projects) {
    // Cancelling stops gathering, but measure still runs over the folders already added.
    if (context.cancelled()) break;
    uint64_t last = last_activity(platform.fs, project);
    if (last == 0) continue;
    // A last activity later than now gives idle 0, so such a project is skipped.
    uint64_t idle = now > last ? now - last : 0;
    if (idle < kIdleSeconds) continue;
    // Folders are only appended, so first and the count mark one contiguous slice for this
    // project.
    size_t first = folders.size();
    for (auto& folder : existing_children(platform.fs, project, dependency_dir_names(platform.fs, project))) {
      folders.add(std::move(folder));
    }
    idle_projects.push_back({&project, idle, first, folders.size() - first});
  }
  folders.measure(platform, context);

  ScanCategory category;
  for (const auto& project : idle_projects) {
    std::vector<SubItem> rows;
    uint64_t total = 0;
    for (size_t i = project.first_folder; i < project.first_folder + project.folder_count; ++i) {
      // A folder that measured zero gets no row.
      if (folders.size_of(i) == 0) continue;
      rows.push_back(folders.row(i, display_name(folders.path(i))));
      total += folders.size_of(i);
    }
    // A project whose folders all measured zero gets no item.
    if (total == 0) continue;
    sort_sub_items_by_size(rows);
    category.items.push_back(ScanItem{display_name(*project.path) + " \u2014 idle " + idle_age_label(project.idle),
                                      platform::to_valid_utf8(*project.path), total, std::move(rows),
                                      std::string(kProjectDepsExplanation), Reclaim::Costly});
    category.size += total;
  }
  sort_items_by_size(category.items);
  return category;
}

}  // namespace kelpa
