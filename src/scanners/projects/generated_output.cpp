#include "scanners/projects/generated_output.h"

#include <optional>
#include <string>

#include "base/win_path.h"
#include "scanners/projects/build_output_marks.h"
#include "scanners/projects/projects.h"
#include "scanners/projects/tracked_files.h"

namespace kelpa {
namespace {

bool holds_git_entry(const platform::FileSystem& fs, std::string_view folder) {
  return fs.metadata(win_path::join(folder, ".git"), false).ok();
}

std::optional<std::string> repository_of(const platform::FileSystem& fs, std::string_view project,
                                         std::string_view folder) {
  for (auto up = win_path::parent(folder); up && win_path::starts_with_components(*up, project);
       up = win_path::parent(*up)) {
    if (holds_git_entry(fs, *up)) return std::string(*up);
  }
  return std::nullopt;
}

}  // namespace

bool is_generated_output(const platform::Platform& platform, const GitHooksFolder* hooks, std::string_view project,
                         std::string_view folder) {
  if (holds_git_entry(platform.fs, folder)) return false;
  auto repository = repository_of(platform.fs, project, folder);
  Tracking tracking = repository && hooks ? folder_tracking(platform.processes, *hooks, *repository, folder)
                                          : Tracking::Unknown;
  if (tracking == Tracking::Tracked) return false;
  return tracking == Tracking::Ignored || plainly_generated(platform.fs, folder);
}

}  // namespace kelpa
