// A temp folder seen through the real host layer, with its real process runner and sockets, so
// Kelpa's servers can be small loopback servers of the test's own. On POSIX the folder is drive C:,
// so the outside tools Kelpa runs from fixed Windows paths can be small shell stand-ins put at those
// paths; on Windows those paths are the machine's own, and only the folder belongs to the test.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host_platform.h"
#ifdef _WIN32
#include "platform/win32/wide.h"
#endif
#include "support/fakes.h"

namespace kelpa::testing {

class ToolFixture {
 public:
#ifdef _WIN32
  ToolFixture() : platform{.env = env, .fs = fs, .clock = clock, .processes = runner, .loopback = loopback} {}
#else
  ToolFixture()
      : drives(platform::DriveTable::parse("C=" + (root.path() / "c").string())),
        fs(drives),
        runner(drives),
        platform{.env = env, .fs = fs, .clock = clock, .processes = runner, .loopback = loopback} {
    std::filesystem::create_directories(root.path() / "c");
  }
#endif

  // The Windows path text of `relative` ("models\\blobs") inside the fixture's folder.
  std::string windows(const std::string& relative) const {
#ifdef _WIN32
    return root.str() + "\\" + relative;
#else
    return "C:\\" + relative;
#endif
  }
  // Writes a file at `relative` ("models\\blobs\\x") inside the fixture's folder.
  void file(const std::string& relative, const std::string& bytes) const {
    auto p = host(windows(relative));
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

#ifdef _WIN32
  std::filesystem::path host(const std::string& windows_path) const { return platform::widen(windows_path); }
#else
  std::filesystem::path host(std::string windows_path) const {
    for (char& c : windows_path) {
      if (c == '\\') c = '/';
    }
    return root.path() / "c" / windows_path.substr(3);
  }
  // A shell script standing in for the program at `windows_path` ("C:\\...").
  void stand_in(const std::string& windows_path, const std::string& body) const {
    auto p = host(windows_path);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }
#endif

  TempDir root;
  MapEnvironment env;
  ManualClock clock;
#ifdef _WIN32
  platform::Win32FileSystem fs;
  platform::Win32ProcessRunner runner;
  platform::Win32Loopback loopback;
#else
  platform::DriveTable drives;
  platform::PosixFileSystem fs;
  platform::PosixProcessRunner runner;
  platform::PosixLoopback loopback;
#endif
  platform::Platform platform;
};

}  // namespace kelpa::testing
