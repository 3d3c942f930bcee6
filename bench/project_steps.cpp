// The scan's project steps from the command line, for bench/projects.sh to time as a whole process
// beside gdu: finds the projects below a home folder's project roots, reports the idle projects'
// dependencies and every project's build output, and prints what it found.
//
// usage: bench_project_steps FOLDER   (the home folder is FOLDER/Users/dev, seen as C:\Users\dev)
#include <cstdio>
#include <string>

#include "platform/posix/posix_platform.h"
#include "scanners/build_artifacts.h"
#include "scanners/project_deps.h"
#include "scanners/projects.h"

namespace {

class DroppedEvents final : public kelpa::EventSink {
 public:
  void emit(std::string_view, const kelpa::Json&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  auto drives = kelpa::platform::DriveTable::parse(std::string("C=") + argv[1]);
  kelpa::platform::PosixEnvironment env(drives);
  kelpa::platform::PosixFileSystem fs(drives);
  kelpa::platform::SystemClock clock;
  kelpa::platform::Platform platform{env, fs, clock};
  DroppedEvents events;
  std::atomic<bool> cancel{false};
  kelpa::ProgressContext context(events, clock, cancel, "scan-progress");
  const std::string home = "C:\\Users\\dev";

  std::vector<std::string> projects;
  for (const auto& root : kelpa::project_roots(fs, home, {})) kelpa::find_projects(fs, root, 0, context, projects);
  auto deps = kelpa::scan_project_deps(platform, projects, clock.wall_seconds(), context);
  auto artifacts = kelpa::scan_build_artifacts(platform, projects, home, context);
  std::printf("%zu projects, %zu idle with dependencies (%llu bytes), %zu with build output (%llu bytes)\n",
              projects.size(), deps.items.size(), static_cast<unsigned long long>(deps.size), artifacts.items.size(),
              static_cast<unsigned long long>(artifacts.size));
  return 0;
}
