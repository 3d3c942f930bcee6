#include "scanners/projects/generated_output.h"

#include "scanners/projects/build_output_marks.h"
#include "scanners/projects/project_repositories.h"

namespace kelpa {

void keep_generated_output(const platform::Platform& platform, std::string_view project,
                           std::vector<std::string>& folders, ProgressContext& context) {
  auto tracking = ProjectRepositories(platform, project, context).states(folders);
  size_t kept = 0;
  for (size_t i = 0; i < folders.size(); ++i) {
    bool offered = tracking[i] != Tracking::OwnRepository && tracking[i] != Tracking::Tracked &&
                   (tracking[i] == Tracking::Ignored || plainly_generated(platform.fs, folders[i]));
    if (!offered) continue;
    if (kept != i) folders[kept] = std::move(folders[i]);
    ++kept;
  }
  folders.resize(kept);
}

}  // namespace kelpa
