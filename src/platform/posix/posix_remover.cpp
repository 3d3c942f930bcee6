#include "platform/posix/posix_remover.h"

#include <cerrno>

#include "platform/posix/host_removal.h"

namespace kelpa::platform {

// A text that names no host file (a UNC share, a device path, an unmapped drive) is not found.
std::optional<IoError> PosixFileRemover::remove_entry(std::string_view path) {
  auto host = drives_.to_host(path);
  if (!host) return io_error_from_errno(ENOENT);
  return remove_host_entry(*host);
}

std::optional<IoError> PosixFileRemover::remove_tree(std::string_view path) {
  auto host = drives_.to_host(path);
  if (!host) return io_error_from_errno(ENOENT);
  return remove_host_tree(*host);
}

}  // namespace kelpa::platform
