/*
 * Filters a project's build output folders by what one ProjectRepositories reports for each.
 * Ignored folders stay whole. Untracked ones are replaced by their ignored subfolders, which are
 * found by listing the folder and asking the same repositories again. With no repository or no
 * answer, the content marks of build_output_marks decide. Tracked folders and those holding their
 * own repository drop out, and the result replaces `folders` in place.
 */
#include "scanners/projects/generated_output.h"

#include "base/win_path.h"
#include "scanners/projects/build_output_marks.h"
#include "scanners/projects/project_repositories.h"

namespace kelpa {
namespace {

// The folders at the top of `folder` that its repository ignores; links are never offered through.
std::vector<std::string> ignored_parts(const platform::FileSystem& fs, ProjectRepositories& repositories,
                                       const std::string& folder) {
  std::vector<std::string> parts;
  // A listing failure is not checked, so an unreadable folder yields no parts and nothing of it is
  // kept.
  fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    if (entry.is_directory() && !entry.is_name_surrogate()) parts.push_back(win_path::join(folder, entry.name));
  });
  const auto states = repositories.states(parts);
  std::vector<std::string> ignored;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (states[i] == Tracking::Ignored) ignored.push_back(std::move(parts[i]));
  }
  return ignored;
}

}  // namespace

void keep_generated_output(const platform::Platform& platform, std::string_view project,
                           std::vector<std::string>& folders, ProgressContext& context) {
  ProjectRepositories repositories(platform, project, context);
  const auto tracking = repositories.states(folders);
  std::vector<std::string> kept;
  for (size_t i = 0; i < folders.size(); ++i) {
    switch (tracking[i]) {
      case Tracking::OwnRepository:
      case Tracking::Tracked: break;
      // Each index is moved from at most once, and the moved-from strings are discarded when
      // `folders` is replaced.
      case Tracking::Ignored: kept.push_back(std::move(folders[i])); break;
      // Beside what the build wrote lies a file the user has not committed yet.
      case Tracking::Untracked:
        for (auto& part : ignored_parts(platform.fs, repositories, folders[i])) kept.push_back(std::move(part));
        break;
      case Tracking::Unknown:
      case Tracking::NoRepository:
        if (plainly_generated(platform.fs, folders[i])) kept.push_back(std::move(folders[i]));
        break;
    }
  }
  folders = std::move(kept);
}

}  // namespace kelpa
