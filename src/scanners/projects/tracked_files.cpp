#include "scanners/projects/tracked_files.h"

namespace kelpa {

Tracking folder_tracking(platform::ProcessRunner& processes, const GitHooksFolder& hooks, std::string_view repository,
                         std::string_view folder) {
  auto path = processes.path_argument(folder);
  if (!path) return Tracking::Unknown;
  const std::string spec = ":(literal,icase)" + *path;
  auto tracked = run_git(processes, hooks, repository, {"ls-files", "-z", "--cached", "--", spec});
  if (tracked.status != GitRun::Status::Done) return Tracking::Unknown;
  if (!tracked.output.empty()) return Tracking::Tracked;
  // A folder git does not know is named once, not file by file, so the answer stays short.
  auto others = run_git(
      processes, hooks, repository,
      {"ls-files", "-z", "--others", "--exclude-standard", "--directory", "--no-empty-directory", "--", spec});
  if (others.status != GitRun::Status::Done) return Tracking::Unknown;
  return others.output.empty() ? Tracking::Ignored : Tracking::Untracked;
}

}  // namespace kelpa
