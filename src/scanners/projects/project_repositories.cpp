/*
 * Groups folders inside a project by the nearest repository above them and asks each repository
 * once about all of its folders, keeping each opened repository for later calls. A folder holding
 * a .git of its own is answered without asking any repository.
 */
#include "scanners/projects/project_repositories.h"

#include <algorithm>
#include <optional>

#include "base/win_path.h"

namespace kelpa {
namespace {

bool holds_git_entry(const platform::FileSystem& fs, std::string_view folder) {
  // Links are not followed, so a .git that is a file or a link still counts.
  return fs.metadata(win_path::join(folder, ".git"), false).ok();
}

std::optional<std::string> repository_of(const platform::FileSystem& fs, std::string_view project,
                                         std::string_view path) {
  // Starts at the parent so a folder is never its own repository, and stops once a step leaves the
  // project.
  for (auto up = win_path::parent(path); up && win_path::starts_with_components(*up, project);
       up = win_path::parent(*up)) {
    if (holds_git_entry(fs, *up)) return std::string(*up);
  }
  return std::nullopt;
}

struct Group {
  std::string repository;
  std::vector<size_t> paths;  // indexes into the paths asked about
};

}  // namespace

RepositoryTracking& ProjectRepositories::repository(const std::string& path) {
  auto known = std::find_if(opened_.begin(), opened_.end(),
                            [&](const Opened& o) { return win_path::paths_equal(o.path, path); });
  if (known == opened_.end()) {
    // Each tracking lives on the heap, so the reference returned stays valid when later inserts
    // grow the vector.
    known = opened_.insert(opened_.end(), {path, std::make_unique<RepositoryTracking>(platform_, path, context_)});
  }
  return *known->tracking;
}

std::vector<Tracking> ProjectRepositories::states(const std::vector<std::string>& paths) {
  std::vector<Tracking> states(paths.size(), Tracking::NoRepository);
  std::vector<Group> groups;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (holds_git_entry(platform_.fs, paths[i])) {
      states[i] = Tracking::OwnRepository;
      continue;
    }
    auto found = repository_of(platform_.fs, project_, paths[i]);
    if (!found) continue;
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const Group& g) { return win_path::paths_equal(g.repository, *found); });
    if (group == groups.end()) group = groups.insert(groups.end(), {std::move(*found), {}});
    group->paths.push_back(i);
  }
  for (const auto& group : groups) {
    std::vector<std::string> asked;
    for (size_t i : group.paths) asked.push_back(paths[i]);
    auto answers = repository(group.repository).states(asked);
    // Answers come back in the order asked, which is the group's index order.
    for (size_t k = 0; k < answers.size(); ++k) states[group.paths[k]] = answers[k];
  }
  return states;
}

}  // namespace kelpa
