// The Recycle Bin on this host: the freedesktop.org Trash. An item goes to the home trash when it
// lies on the home trash's volume, else to $topdir/.Trash/$uid or $topdir/.Trash-$uid of its own
// volume; each keeps files/NAME and info/NAME.trashinfo. Items are only ever renamed into a trash,
// never copied, so nothing is deleted in place of a move.
#pragma once

#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/posix/drive_table.h"
#include "platform/recycle_bin.h"

namespace kelpa::platform {

class FreedesktopTrash final : public RecycleBin {
 public:
  // `home_trash`: the host folder $XDG_DATA_HOME/Trash (XDG_DATA_HOME defaulting to
  // ~/.local/share).
  FreedesktopTrash(const DriveTable& drives, std::string home_trash)
      : drives_(drives), home_trash_(std::move(home_trash)) {}

  // The trash takes items of any size.
  std::optional<IoError> move_to(std::string_view path, uint64_t bytes) override;
  // Moves the entry `name` of an open folder, never through a link in its place; `host_path` is
  // where it lies, for the trash's record of it.
  [[nodiscard]] std::optional<IoError> move_at(int folder_fd, const std::string& name, const std::string& host_path);
  Expected<RecycleBinInfo, IoError> query() override;
  std::optional<IoError> empty() override;

  // $XDG_DATA_HOME/Trash of this process's environment.
  static std::string home_trash_from_environment();

 private:
  // The home trash and the trash folders of every mapped drive's volume that exist now.
  std::vector<std::string> existing_trashes() const;

  const DriveTable& drives_;
  std::string home_trash_;
};

}  // namespace kelpa::platform
