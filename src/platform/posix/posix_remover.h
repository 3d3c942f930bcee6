// Removal for good on this host, through the drive table.
#pragma once

#include "platform/platform.h"
#include "platform/posix/drive_table.h"

namespace kelpa::platform {

// The host path of one file or folder; nullopt for a text that names none here (an unmapped drive,
// a share, a device path) or that names a drive root or climbs out with "..", which no removal or
// move may take, since a drive root maps to an ordinary host folder here.
std::optional<std::string> entry_host_path(const DriveTable& drives, std::string_view path);

class PosixFileRemover final : public FileRemover {
 public:
  explicit PosixFileRemover(const DriveTable& drives) : drives_(drives) {}
  std::optional<IoError> remove_entry(std::string_view path) override;
  std::optional<IoError> remove_tree(std::string_view path) override;

 private:
  const DriveTable& drives_;
};

}  // namespace kelpa::platform
