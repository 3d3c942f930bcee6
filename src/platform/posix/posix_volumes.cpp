#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/posix/posix_platform.h"

namespace kelpa::platform {
namespace {

std::optional<std::string> drive_folder(const DriveTable& drives, std::string_view root) {
  if (root.size() < 2 || root[1] != ':') return std::nullopt;
  return drives.folder(root[0]);
}

}  // namespace

std::optional<DiskSpace> PosixVolumes::disk_space(std::string_view root) const {
  auto folder = drive_folder(drives_, root);
  if (!folder) return std::nullopt;
  struct statvfs vfs;
  if (::statvfs(folder->c_str(), &vfs) != 0) return std::nullopt;
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  return DiskSpace{static_cast<uint64_t>(vfs.f_bavail) * unit, static_cast<uint64_t>(vfs.f_blocks) * unit,
                   static_cast<uint64_t>(vfs.f_bfree) * unit};
}

std::optional<std::string> PosixVolumes::volume_label(std::string_view root) const {
  auto folder = drive_folder(drives_, root);
  struct stat st;
  if (!folder || ::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return std::string();
}

}  // namespace kelpa::platform
