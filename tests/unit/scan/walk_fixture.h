// A real folder tree in a temp folder (seen as drive T: on the POSIX stand-in, by its own path on
// Windows), behind a file system that can refuse to list
// chosen folders (as an access-denied folder would), hide what the listing knows of sizes on disk
// (as the Windows find-file functions do), and count the calls a walk makes.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/host_platform.h"
#include "scan/progress.h"
#include "support/fakes.h"

namespace kelpa::testing {

class FaultyFileSystem final : public platform::FileSystem {
 public:
  explicit FaultyFileSystem(const platform::FileSystem& inner) : inner_(inner) {}

  std::optional<platform::IoError> list_dir(
      std::string_view path, const std::function<void(const platform::DirEntry&)>& visit) const override {
    ++list_calls;
    if (unreadable.count(std::string(path))) return platform::io_failure("refused");
    if (!hide_allocated) return inner_.list_dir(path, visit);
    return inner_.list_dir(path, [&](const platform::DirEntry& entry) {
      platform::DirEntry copy = entry;
      copy.allocated.reset();
      visit(copy);
    });
  }
  Expected<platform::FileMeta, platform::IoError> metadata(std::string_view path, bool follow_links) const override {
    ++metadata_calls;
    return inner_.metadata(path, follow_links);
  }
  Expected<uint64_t, platform::IoError> compressed_size(std::string_view path) const override {
    ++compressed_calls;
    return inner_.compressed_size(path);
  }
  Expected<std::string, platform::IoError> read_link(std::string_view path) const override {
    return inner_.read_link(path);
  }
  platform::DriveType drive_type(std::string_view root) const override { return inner_.drive_type(root); }

  std::set<std::string> unreadable;  // Windows path texts exactly as the walk spells them
  bool hide_allocated = false;
  mutable std::atomic<int> list_calls{0};
  mutable std::atomic<int> metadata_calls{0};
  mutable std::atomic<int> compressed_calls{0};

 private:
  const platform::FileSystem& inner_;
};

struct WalkFixture {
  TempDir dir;
#ifdef _WIN32
  platform::Win32FileSystem host_fs;
  std::string root = dir.str();
#else
  platform::DriveTable drives = platform::DriveTable::parse("T=" + dir.str());
  platform::PosixFileSystem host_fs{drives};
  std::string root = "T:";
#endif
  MapEnvironment env;
  FaultyFileSystem fs{host_fs};
  ManualClock clock;
  platform::Platform platform{env, fs, clock};
  RecordingSink sink;
  std::atomic<bool> cancel{false};
  ProgressContext context{sink, clock, cancel, "scan-progress"};

  // "a/b" => "T:\a\b" (on Windows, the temp folder's path in place of T:)
  std::string on_t(const std::string& relative) const {
    std::string out = root + "\\" + relative;
    for (char& c : out) {
      if (c == '/') c = '\\';
    }
    return out;
  }

  // Writes `bytes` bytes at T:\relative ('/' between names), making its folders.
  void file(const std::string& relative, size_t bytes) {
    auto host = dir.path() / relative;
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary) << std::string(bytes, 'k');
  }
  void folder(const std::string& relative) { std::filesystem::create_directories(dir.path() / relative); }
  void link(const std::string& target, const std::string& relative) {
    std::filesystem::create_symlink(dir.path() / target, dir.path() / relative);
  }
};

}  // namespace kelpa::testing
