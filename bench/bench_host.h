// What a benchmark's command-line program scans through: one drive letter of the POSIX layer mapped
// onto a host folder, the real file system and clock, and a scan's progress whose events go nowhere.
#pragma once

#include <atomic>
#include <string>

#include "platform/posix/posix_platform.h"
#include "scan/progress.h"

namespace kelpa::bench {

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
