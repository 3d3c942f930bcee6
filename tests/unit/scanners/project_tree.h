// A fixture home for the project scanners: real folders and files whose modification times the
// test sets, a scan clock reading ("now") and the Windows texts of fixture paths.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "support/big_files.h"
#include "support/fixture_home.h"

namespace kelpa::testing {

inline constexpr uint64_t kDay = 86'400;

class ProjectTree : public FixtureHome {
 public:
  const uint64_t now = 1'700'000'000;

  // A file of `bytes` bytes last written `age` seconds before now.
  void file_aged(const std::string& relative, size_t bytes, uint64_t age) {
    file(relative, bytes);
    set_mtime(relative, now - age);
  }
  // Last-write and last-access time alike; a folder's too (mingw's std::filesystem cannot set a
  // folder's time under Wine).
  void set_mtime(const std::string& relative, uint64_t unix_seconds) {
    set_file_times(host(relative), unix_seconds, unix_seconds);
  }
  // Every file and folder of the tree, a repository's own files too, last written 90 days ago.
  void age_everything() {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root.path(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      set_file_times(it->path(), now - 90 * kDay, now - 90 * kDay);
    }
  }
  // "Users/ana/Development/shop" => its Windows path text
  std::string project(const std::string& relative) const { return win(relative); }
};

}  // namespace kelpa::testing
