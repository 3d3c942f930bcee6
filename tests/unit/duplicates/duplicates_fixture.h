// A home folder of real files for the duplicate finder, behind a file system that records which
// files were opened for reading and can refuse chosen ones (as an unreadable or vanished file).
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "duplicates/duplicate_scan.h"
#include "duplicates/find_duplicates.h"
#include "support/big_files.h"
#include "support/fixture_home.h"

namespace kelpa::testing {

class ReadWatcher final : public platform::FileSystem {
 public:
  explicit ReadWatcher(const platform::FileSystem& inner) : inner_(inner) {}

  std::optional<platform::IoError> list_dir(
      std::string_view path, const std::function<void(const platform::DirEntry&)>& visit) const override {
    return inner_.list_dir(path, visit);
  }
  Expected<platform::FileMeta, platform::IoError> metadata(std::string_view path, bool follow) const override {
    return inner_.metadata(path, follow);
  }
  Expected<uint64_t, platform::IoError> compressed_size(std::string_view path) const override {
    return inner_.compressed_size(path);
  }
  Expected<std::string, platform::IoError> read_link(std::string_view path) const override {
    return inner_.read_link(path);
  }
  Expected<bool, platform::IoError> path_exists(std::string_view path) const override {
    return inner_.path_exists(path);
  }
  platform::DriveType drive_type(std::string_view root) const override { return inner_.drive_type(root); }
  Expected<platform::FileId, platform::IoError> file_id(std::string_view path) const override {
    return inner_.file_id(path);
  }
  Expected<std::unique_ptr<platform::ReadableFile>, platform::IoError> open_read(std::string_view path) const override {
    std::lock_guard lock(mutex_);
    ++opened[std::string(path)];
    if (refused.count(std::string(path))) return platform::io_failure("refused");
    return inner_.open_read(path);
  }

  std::set<std::string> refused;
  mutable std::map<std::string, int> opened;  // opens per path

 private:
  const platform::FileSystem& inner_;
  mutable std::mutex mutex_;
};

class DuplicatesHome : public FixtureHome {
 public:
  // An allocated file below the home folder; answers its Windows path.
  std::string copy(const std::string& relative, uint64_t length, const Marks& marks = {}) {
    allocated_file(host("Users/ana/" + relative), length, marks);
    return win("Users/ana/" + relative);
  }
  std::vector<std::string> user_folders() const {
    return {home + "\\Downloads", home + "\\Desktop", home + "\\Documents"};
  }
  std::vector<DuplicateGroup> find(const std::vector<std::string>& folders, unsigned threads = 0) {
    auto roots = model_store_roots(home, user_folder_label(folders));
    return find_model_duplicates(
        watcher, roots, cancel,
        [&](std::string_view path) {
          std::lock_guard lock(hashed_mutex);
          hashed.emplace_back(path);
        },
        threads);
  }
  std::vector<DuplicateGroup> find() { return find(user_folders()); }

  ReadWatcher watcher{fs};
  std::mutex hashed_mutex;
  std::vector<std::string> hashed;  // every file handed to on_file, in call order
};

// The copies' paths of each group, groups in the finder's order.
inline std::vector<std::vector<std::string>> copy_paths(const std::vector<DuplicateGroup>& groups) {
  std::vector<std::vector<std::string>> out;
  for (const auto& group : groups) {
    std::vector<std::string> paths;
    for (const auto& copy : group.copies) paths.push_back(copy.path);
    out.push_back(paths);
  }
  return out;
}

}  // namespace kelpa::testing
