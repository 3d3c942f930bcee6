/*
 * Answers free-space and label questions for Windows drive roots by mapping the letter before the
 * colon to a host folder through the drive table and asking the host about that folder.
 * KELPA_DISK_FREE can pin a drive's free space: free_overrides_from_environment parses it into a
 * per-letter table, which disk_space lays over the statvfs figures.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/posix/host_removal.h"
#include "platform/posix/posix_platform.h"

namespace kelpa::platform {
namespace {

std::optional<std::string> drive_folder(const DriveTable& drives, std::string_view root) {
  if (root.size() < 2 || root[1] != ':') return std::nullopt;
  return drives.folder(root[0]);
}

int drive_index(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

}  // namespace

PosixVolumes::FreeOverrides PosixVolumes::free_overrides_from_environment() {
  FreeOverrides overrides;
  const char* value = std::getenv("KELPA_DISK_FREE");
  std::string_view text = value ? value : "";
  // Entries are LETTER=BYTES separated by ';': "C=1000;d=5" sets C to 1000 and D to 5, and a later
  // entry for the same letter replaces an earlier one.
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string entry(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (entry.size() < 3 || entry[1] != '=' || drive_index(entry[0]) < 0) continue;
    char* number_end = nullptr;
    errno = 0;
    unsigned long long bytes = std::strtoull(entry.c_str() + 2, &number_end, 10);
    // strtoull alone would take leading spaces or a minus sign, so the first byte must be a digit;
    // trailing text such as "5x", or a value past unsigned long long, drops the entry.
    if (!std::isdigit(static_cast<unsigned char>(entry[2])) || *number_end != 0 || errno == ERANGE) continue;
    overrides[static_cast<size_t>(drive_index(entry[0]))] = bytes;
  }
  return overrides;
}

Expected<DiskSpace, IoError> PosixVolumes::disk_space(std::string_view root) const {
  auto folder = drive_folder(drives_, root);
  if (!folder) return io_error_from_errno(ENOENT);
  struct statvfs vfs;
  if (::statvfs(folder->c_str(), &vfs) != 0) return io_error_from_errno(errno);
  // Block counts are in f_frsize units, with f_bsize used when that is zero.
  uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  DiskSpace space{static_cast<uint64_t>(vfs.f_bavail) * unit, static_cast<uint64_t>(vfs.f_blocks) * unit,
                  static_cast<uint64_t>(vfs.f_bfree) * unit};
  // An override sets both free figures but is capped at the drive's size, so 500 GB on a 100 GB
  // drive reports 100 GB.
  if (const auto& free = free_overrides_[static_cast<size_t>(drive_index(root[0]))]) {
    space.available = space.total_free = std::min(*free, space.total);
  }
  return space;
}

Expected<std::string, IoError> PosixVolumes::volume_label(std::string_view root) const {
  auto folder = drive_folder(drives_, root);
  if (!folder) return io_error_from_errno(ENOENT);
  struct stat st;
  if (::stat(folder->c_str(), &st) != 0) return io_error_from_errno(errno);
  if (!S_ISDIR(st.st_mode)) return io_error_from_errno(ENOTDIR);
  // The host keeps no label, so any existing folder gives an empty one; only a missing or
  // non-folder mapping is an error.
  return std::string();
}

}  // namespace kelpa::platform
