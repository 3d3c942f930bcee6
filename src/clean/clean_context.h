// What a remover may need besides the path it removes: the services, the user's home and the scan's
// roots, the rules that judge a folder where it really lies, and the runner for the outside
// programs a removal waits for. One per clean, built before the first path.
#pragma once

#include <string>
#include <vector>

#include "clean/real_location.h"
#include "platform/platform.h"

namespace kelpa {

struct CleanContext {
  const platform::Platform& platform;
  const std::string& home;
  const std::vector<std::string>& roots;
  const RealLocationRules& rules;  // for a target that names a folder, judged where it really lies
  // Ends a running program at once when the clean is told to (quitting), and starts none after.
  platform::ProcessRunner& processes;
};

}  // namespace kelpa
