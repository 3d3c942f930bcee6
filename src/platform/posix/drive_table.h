// The POSIX stand-in's map from Windows drive letters to host folders, the way Wine maps them.
//   DriveTable::parse("C=/srv/c;D=/mnt/data")
//   to_host("C:\\Users\\ana\\x.txt")  => "/srv/c/Users/ana/x.txt"
//   to_windows("/mnt/data/photos")    => "D:\\photos"
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kelpa::platform {

class DriveTable {
 public:
  // "C=/;D=/mnt/data": letter, '=', host folder, ';' between entries. Malformed entries are
  // ignored. C: is "/" unless the text maps it.
  static DriveTable parse(std::string_view text);

  std::optional<std::string> folder(char letter) const;
  // nullopt for texts that name no host file: an unmapped drive, a UNC share, a device path.
  std::optional<std::string> to_host(std::string_view windows_path) const;
  // The drive whose folder holds the host path most closely; nullopt when none does.
  std::optional<std::string> to_windows(std::string_view host_path) const;
  // The same drives with each folder at its real place (links resolved), so a real host path maps
  // back to the drive it lies on; a folder that cannot be resolved stays as written.
  DriveTable resolved() const;

 private:
  std::array<std::optional<std::string>, 26> folders_;
};

}  // namespace kelpa::platform
