// The dependency folders of idle projects: what a package manager downloads again the next time
// the project is worked on. One item per project idle for 30 days or more, named with its age; a
// dependency folder holding something of the user's gives only its other parts, and the item's
// explanation says what stays (dependency_parts.h).
//   "shop — idle 3 months" with sub-items "node_modules" and ".venv", largest first
//   "app — idle 3 months" with the sub-item "vendor\bundle", its explanation ending
//     "Left in vendor: javascript, which your repository tracks or does not ignore."
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

inline constexpr std::string_view kProjectDepsExplanation =
    "Reinstallable dependencies and build output. npm, cargo and the like download packages again the next time "
    "you install or build this project, so an offline install then fails. A virtual environment is not made again "
    "by itself: create it again and reinstall its packages (`python -m venv .venv`, then `pip install -r "
    "requirements.txt`). Your source code is not touched.";

// The dependency folder names of one project, in order: "node_modules", ".venv", "venv",
// ".gradle", then "vendor" (with "composer.json" or "Gemfile") and "Pods" (with "Podfile").
std::vector<std::string_view> dependency_dir_names(const platform::FileSystem& fs, std::string_view project);

// Items largest first; a project with no activity time, active within 30 days of `now`, or whose
// dependency folders hold nothing gives none. Projects are probed on up to one thread per core;
// none is probed once the scan is cancelled.
ScanCategory scan_project_deps(const platform::Platform& platform, const std::vector<std::string>& projects,
                               uint64_t now, ProgressContext& context);

}  // namespace kelpa
