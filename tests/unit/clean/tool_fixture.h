// Drive C: in a temp folder, seen through the real POSIX layer with its real process runner and
// sockets, so the outside tools Kelpa runs from fixed Windows paths can be small shell stand-ins put
// at those paths, and its servers small loopback servers of the test's own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/posix_platform.h"
#include "support/fakes.h"

namespace kelpa::testing {

class ToolFixture {
 public:
  ToolFixture()
      : drives(platform::DriveTable::parse("C=" + (root.path() / "c").string())),
        fs(drives),
        runner(drives),
        platform{.env = env, .fs = fs, .clock = clock, .processes = runner, .loopback = loopback} {
    std::filesystem::create_directories(root.path() / "c");
  }

  std::filesystem::path host(std::string windows_path) const {
    for (char& c : windows_path) {
      if (c == '\\') c = '/';
    }
    return root.path() / "c" / windows_path.substr(3);
  }
  // Writes a file at `windows_path` ("C:\\...").
  void file(const std::string& windows_path, const std::string& bytes) {
    auto p = host(windows_path);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // A shell script standing in for the program at `windows_path` ("C:\\...").
  void stand_in(const std::string& windows_path, const std::string& body) {
    auto p = host(windows_path);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }

  TempDir root;
  platform::DriveTable drives;
  MapEnvironment env;
  ManualClock clock;
  platform::PosixFileSystem fs;
  platform::PosixProcessRunner runner;
  platform::PosixLoopback loopback;
  platform::Platform platform;
};

}  // namespace kelpa::testing
