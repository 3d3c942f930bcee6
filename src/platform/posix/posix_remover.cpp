#include "platform/posix/posix_remover.h"

#include <cerrno>

#include "platform/posix/host_removal.h"
#include "base/win_path.h"

namespace kelpa::platform {

std::optional<std::string> entry_host_path(const DriveTable& drives, std::string_view path) {
  if (!win_path::file_name(path)) return std::nullopt;
  for (const auto& component : win_path::components(path)) {
    if (component.kind == win_path::ComponentKind::ParentDir) return std::nullopt;
  }
  return drives.to_host(path);
}

// A text that names no entry here counts as not found.
std::optional<IoError> PosixFileRemover::remove_entry(std::string_view path) {
  auto host = entry_host_path(drives_, path);
  if (!host) return io_error_from_errno(ENOENT);
  return remove_host_entry(*host);
}

std::optional<IoError> PosixFileRemover::remove_tree(std::string_view path) {
  auto host = entry_host_path(drives_, path);
  if (!host) return io_error_from_errno(ENOENT);
  return remove_host_tree(*host);
}

}  // namespace kelpa::platform
