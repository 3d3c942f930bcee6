// The scan's project steps from the command line, for bench/projects.sh to time as a whole process
// beside gdu: finds the projects below a home folder's project roots, reports the idle projects'
// dependencies and every project's build output, and prints what it found.
//
// usage: bench_project_steps FOLDER   (the home folder is FOLDER/Users/dev, seen as C:\Users\dev; a
//        relative FOLDER is taken from the current folder)
#include <cstdio>
#include <string>

#include "bench_host.h"
#include "scanners/projects/build_artifacts.h"
#include "scanners/projects/project_deps.h"
#include "scanners/projects/projects.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  kelpa::bench::BenchHost host('C', kelpa::bench::folder_argument(argv[0], argv[1]));
  const std::string home = "C:\\Users\\dev";

  auto roots = kelpa::project_roots(host.fs, home, {});
  if (roots.empty()) {
    // Timing a search that had nowhere to look would say nothing about the project steps.
    std::fprintf(stderr, "%s: %s/Users/dev holds none of the folders the scan searches for projects\n", argv[0],
                 argv[1]);
    return 1;
  }
  std::vector<std::string> projects;
  for (const auto& root : roots) {
    kelpa::find_projects(host.fs, root, 0, host.context, projects);
  }
  auto deps = kelpa::scan_project_deps(host.platform, projects, host.clock.wall_seconds(), host.context);
  auto artifacts = kelpa::scan_build_artifacts(host.platform, projects, home, host.context);
  std::printf("%zu projects, %zu idle with dependencies (%llu bytes), %zu with build output (%llu bytes)\n",
              projects.size(), deps.items.size(), static_cast<unsigned long long>(deps.size), artifacts.items.size(),
              static_cast<unsigned long long>(artifacts.size));
  return 0;
}
