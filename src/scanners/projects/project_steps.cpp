/*
 * Starts the shared project search in the background and fills the dependency and build-output
 * results from its list.
 */
#include "scanners/projects/project_steps.h"

#include <system_error>

#include "scanners/projects/build_artifacts.h"
#include "scanners/projects/project_deps.h"
#include "scanners/projects/projects.h"

namespace kelpa {

void begin_project_search(ScanFacts& facts) {
  // Captures facts by reference, so facts must outlive the search task.
  auto search = [&facts] {
    std::vector<std::string> found;
    for (const auto& root : project_roots(facts.platform.fs, facts.home, facts.options.extra_roots)) {
      find_projects(facts.platform.fs, root, 0, facts.quiet, found);
    }
    keep_one_path_per_place(facts.platform.fs, found);
    return found;
  };
  try {
    facts.projects = std::async(std::launch::async, search).share();
  } catch (const std::system_error&) {
    std::promise<std::vector<std::string>> settled;
    settled.set_value(search());
    facts.projects = settled.get_future().share();
  }
}

void fill_project_deps(ScanState& scan) {
  scan.results.project_deps = scan_project_deps(scan.platform, scan.project_dirs(), scan.now, scan.progress);
}

void fill_build_artifacts(ScanState& scan) {
  scan.results.build_artifacts = scan_build_artifacts(scan.platform, scan.project_dirs(), scan.home, scan.progress);
}

}  // namespace kelpa
