// A small real folder tree and the host's own file system over it, with a progress context and
// helpers to lay out files of exact lengths. On POSIX the tree is drive C: through the drive
// table; on Windows it is the temp folder itself. Tests name fixture paths with '/' and get the
// Windows path text the scanners see from win().
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host_platform.h"
#include "scan/progress.h"
#include "support/fakes.h"
#include "support/file_times.h"

namespace kelpa::testing {

// The address an editor writes for a folder: "C:\projects\gone" => "file:///C%3A/projects/gone"
inline std::string file_address(const std::string& windows_path) {
  std::string out = "file:///";
  for (char c : windows_path) {
    if (c == '\\') {
      out += '/';
    } else if (c == ':') {
      out += "%3A";
    } else {
      out += c;
    }
  }
  return out;
}

class FixtureHome {
 public:
  FixtureHome() : progress(sink, clock, cancel, "scan-progress") { env.set("USERPROFILE", home); }

  // "Users/ana/x" => "C:\Users\ana\x" (POSIX) or "<temp folder>\Users\ana\x" (Windows)
  std::string win(const std::string& relative) const {
#ifdef _WIN32
    std::string out = root.str() + "\\";
#else
    std::string out = "C:\\";
#endif
    for (char c : relative) out += c == '/' ? '\\' : c;
    return out;
  }

  // A file of `bytes` bytes.
  void file(const std::string& relative, size_t bytes) { text(relative, std::string(bytes, 'x')); }
  void text(const std::string& relative, const std::string& content) {
    auto path = host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  void folder(const std::string& relative) { std::filesystem::create_directories(host(relative)); }
  // Dates every entry of the tree a month before the clock, links never followed: the Temp rows
  // offer only what nothing was written in for a day.
  void settle() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root.path(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      set_written_at(it->path(), clock.wall - 30 * 86'400);
    }
  }
  std::filesystem::path host(const std::string& relative) const {
#ifdef _WIN32
    // UTF-8, as the scanners' paths are: mingw would read narrow text in the ANSI code page.
    return root.path() / std::u8string(relative.begin(), relative.end());
#else
    return root.path() / relative;
#endif
  }

  TempDir root;
  const std::string home = win("Users/ana");
#ifndef _WIN32
  platform::DriveTable drives = platform::DriveTable::parse("C=" + root.str());
  platform::PosixFileSystem fs{drives};
#else
  platform::Win32FileSystem fs;
#endif
  MapEnvironment env;
  ManualClock clock;
  platform::Platform platform{env, fs, clock};
  RecordingSink sink;
  std::atomic<bool> cancel{false};
  ProgressContext progress;
};

}  // namespace kelpa::testing
