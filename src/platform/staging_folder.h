// A folder made for one install step, removed with all it holds on every way out. Each host makes
// the folder its own way and hands over its path; an empty path means it could not be made.
#pragma once

#include <filesystem>
#include <system_error>

namespace kelpa::platform {

class StagingFolder {
 public:
  explicit StagingFolder(std::filesystem::path made) : path_(std::move(made)) {}
  ~StagingFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kelpa::platform
