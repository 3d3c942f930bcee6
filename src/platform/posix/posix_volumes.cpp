#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>

#include "platform/posix/host_removal.h"
#include "platform/posix/posix_platform.h"

namespace kelpa::platform {
namespace {

std::optional<std::string> drive_folder(const DriveTable& drives, std::string_view root) {
  if (root.size() < 2 || root[1] != ':') return std::nullopt;
  return drives.folder(root[0]);
}

}  // namespace

Expected<DiskSpace, IoError> PosixVolumes::disk_space(std::string_view root) const {
  auto folder = drive_folder(drives_, root);
  if (!folder) return io_error_from_errno(ENOENT);
  struct statvfs vfs;
  if (::statvfs(folder->c_str(), &vfs) != 0) return io_error_from_errno(errno);
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  return DiskSpace{static_cast<uint64_t>(vfs.f_bavail) * unit, static_cast<uint64_t>(vfs.f_blocks) * unit,
                   static_cast<uint64_t>(vfs.f_bfree) * unit};
}

Expected<std::string, IoError> PosixVolumes::volume_label(std::string_view root) const {
  auto folder = drive_folder(drives_, root);
  if (!folder) return io_error_from_errno(ENOENT);
  struct stat st;
  if (::stat(folder->c_str(), &st) != 0) return io_error_from_errno(errno);
  if (!S_ISDIR(st.st_mode)) return io_error_from_errno(ENOTDIR);
  return std::string();
}

}  // namespace kelpa::platform
