// The repositories that answer for folders found in one project: each folder's nearest repository
// from its parent up to the project, opened at its first question and kept for the next, so each is
// read once however often the project's folders are asked about. One further up than the project is
// no answer for it, which may be anything that folder keeps.
//   C:\p\dist, with C:\p\.git                       => what C:\p's repository says of dist
//   C:\p\app\dist, with C:\p\app\.git and C:\p\.git => what C:\p\app's says
//   C:\p\vendor holding a .git of its own           => OwnRepository
//   C:\p\dist, no repository in C:\p                => NoRepository
//   C:\p\dist, with a C:\p\.git that cannot be read => Unknown
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scanners/projects/tracked_files.h"

namespace kelpa {

class ProjectRepositories {
 public:
  ProjectRepositories(const platform::Platform& platform, std::string_view project, ProgressContext& context)
      : platform_(platform), project_(project), context_(context) {}

  // The state of each of `paths` (below the project), in their order.
  std::vector<Tracking> states(const std::vector<std::string>& paths);

 private:
  struct Opened {
    std::string path;
    std::unique_ptr<RepositoryTracking> tracking;
  };

  RepositoryTracking& repository(const std::string& path);

  const platform::Platform& platform_;
  std::string project_;
  ProgressContext& context_;
  std::vector<Opened> opened_;
};

}  // namespace kelpa
