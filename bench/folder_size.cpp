// Kelpa's folder sizing from the command line, for bench/folder_size.sh to time as a whole
// process beside du and gdu: measures one host folder the way a scan measures a location and
// prints "<bytes> <files>".
//
// usage: bench_folder_size FOLDER [THREADS]   (THREADS 1 is the one-thread walk; default one per core)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/posix_platform.h"
#include "scan/folder_walk.h"
#include "scan/walkers.h"

namespace {

class DroppedEvents final : public kelpa::EventSink {
 public:
  void emit(std::string_view, const kelpa::Json&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FOLDER [THREADS]\n", argv[0]);
    return 2;
  }
  auto drives = kelpa::platform::DriveTable::parse(std::string("B=") + argv[1]);
  kelpa::platform::PosixEnvironment env(drives);
  kelpa::platform::PosixFileSystem fs(drives);
  kelpa::platform::SystemClock clock;
  kelpa::platform::Platform platform{env, fs, clock};
  DroppedEvents events;
  std::atomic<bool> cancel{false};
  kelpa::ProgressContext context(events, clock, cancel, "scan-progress");
  auto counted = argc == 3 ? kelpa::walk_folder(platform, "B:\\", 0,
                                                {&context, false, static_cast<unsigned>(std::atoi(argv[2]))})
                           : kelpa::dir_size_with_progress(platform, "B:\\", context, 0, false);
  std::printf("%llu %u\n", static_cast<unsigned long long>(counted.bytes), counted.files);
  return 0;
}
