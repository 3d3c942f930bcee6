// Removal for good and moves to the Recycle Bin on this host, through the drive table: each entry
// is held through its opened parent folder, whose real place the kernel names.
#pragma once

#include "platform/file_remover.h"
#include "platform/io_error.h"
#include "platform/own_changes.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/freedesktop_trash.h"

namespace kelpa::platform {

// The host path of one file or folder; nullopt for a text that names none here (an unmapped drive,
// a share, a device path) or that names a drive root or climbs out with "..", which no removal or
// move may take, since a drive root maps to an ordinary host folder here.
std::optional<std::string> entry_host_path(const DriveTable& drives, std::string_view path);

class PosixFileRemover final : public FileRemover {
 public:
  PosixFileRemover(const DriveTable& drives, FreedesktopTrash& trash) : drives_(drives), trash_(trash) {}
  Expected<std::unique_ptr<HeldEntry>, IoError> hold(std::string_view path) override;

 private:
  const DriveTable& drives_;
  FreedesktopTrash& trash_;
  OwnChanges own_;
};

}  // namespace kelpa::platform
