#include "scanners/projects/project_steps.h"

#include "scanners/projects/build_artifacts.h"
#include "scanners/projects/project_deps.h"
#include "scanners/projects/projects.h"

namespace kelpa {

void fill_project_deps(ScanState& scan) {
  const platform::Platform& platform = scan.platform;
  for (const auto& root : project_roots(platform.fs, scan.home, scan.options.extra_roots)) {
    find_projects(platform.fs, root, 0, scan.progress, scan.project_dirs);
  }
  scan.results.project_deps = scan_project_deps(platform, scan.project_dirs, scan.now, scan.progress);
}

void fill_build_artifacts(ScanState& scan) {
  scan.results.build_artifacts = scan_build_artifacts(scan.platform, scan.project_dirs, scan.home, scan.progress);
}

}  // namespace kelpa
