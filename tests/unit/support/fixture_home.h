// A small real folder tree mapped as drive C: through the POSIX layer, with the platform, a
// progress context and helpers to lay out files of exact lengths.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/posix_platform.h"
#include "scan/progress.h"
#include "support/fakes.h"

namespace kelpa::testing {

class FixtureHome {
 public:
  FixtureHome()
      : drives(platform::DriveTable::parse("C=" + root.str())),
        fs(drives),
        platform{env, fs, clock},
        progress(sink, clock, cancel, "scan-progress") {
    env.set("USERPROFILE", home);
  }

  // A file of `bytes` bytes at a path below the drive root written with '/'.
  void file(const std::string& relative, size_t bytes) {
    auto path = host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
  }
  void text(const std::string& relative, const std::string& content) {
    auto path = host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  void folder(const std::string& relative) { std::filesystem::create_directories(host(relative)); }
  std::filesystem::path host(const std::string& relative) const { return root.path() / relative; }

  const std::string home = "C:\\Users\\ana";
  TempDir root;
  platform::DriveTable drives;
  MapEnvironment env;
  platform::PosixFileSystem fs;
  ManualClock clock;
  platform::Platform platform;
  RecordingSink sink;
  std::atomic<bool> cancel{false};
  ProgressContext progress;
};

}  // namespace kelpa::testing
