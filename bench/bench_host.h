// What a benchmark's command-line program scans through: one drive letter of the POSIX layer mapped
// onto a host folder, the real file system and clock, and a scan's progress whose events go nowhere.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/posix/posix_platform.h"
#include "scan/progress.h"

namespace kelpa::bench {

// The host folder a benchmark is given on its command line, made absolute: the drive table maps a
// drive only onto an absolute folder and ignores any other, which would leave the benchmark
// measuring nothing. Ends the program with a message when it names no folder.
inline std::string folder_argument(const char* program, const char* argument) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(argument, error);
  if (error || !std::filesystem::is_directory(folder, error)) {
    std::fprintf(stderr, "%s: %s is not a folder\n", program, argument);
    std::exit(2);
  }
  return folder.lexically_normal().string();
}

class DroppedEvents final : public EventSink {
 public:
  void emit(std::string_view, const Json&) override {}
};

struct BenchHost {
  // BenchHost('C', "/tmp/tree") => C:\ is /tmp/tree
  BenchHost(char drive, const std::string& folder)
      : drives(platform::DriveTable::parse(std::string(1, drive) + "=" + folder)), env(drives), fs(drives) {}

  platform::DriveTable drives;
  platform::PosixEnvironment env;
  platform::PosixFileSystem fs;
  platform::SystemClock clock;
  platform::Platform platform{env, fs, clock};
  DroppedEvents events;
  std::atomic<bool> cancel{false};
  ProgressContext context{events, clock, cancel, "scan-progress"};
};

}  // namespace kelpa::bench
