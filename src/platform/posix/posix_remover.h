// Removal for good on this host, through the drive table.
#pragma once

#include "platform/platform.h"
#include "platform/posix/drive_table.h"

namespace kelpa::platform {

class PosixFileRemover final : public FileRemover {
 public:
  explicit PosixFileRemover(const DriveTable& drives) : drives_(drives) {}
  std::optional<IoError> remove_entry(std::string_view path) override;
  std::optional<IoError> remove_tree(std::string_view path) override;

 private:
  const DriveTable& drives_;
};

}  // namespace kelpa::platform
