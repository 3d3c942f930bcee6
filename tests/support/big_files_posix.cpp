/*
 * Implements the big_files helpers on POSIX. allocated_file creates or truncates the file,
 * reserves its length with posix_fallocate and then writes each mark at its offset with pwrite.
 * set_file_times dates a file with utimensat. Each helper throws std::runtime_error when a step
 * fails.
 */
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "support/big_files.h"

namespace kelpa::testing {

void allocated_file(const std::filesystem::path& path, uint64_t length, const Marks& marks) {
  std::filesystem::create_directories(path.parent_path());
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  // A zero length skips posix_fallocate, which rejects a length of 0. Once a step fails, `ok`
  // stays false and no later mark is written; the descriptor is still closed before the throw.
  bool ok = length == 0 || ::posix_fallocate(fd, 0, static_cast<off_t>(length)) == 0;
  for (const auto& [offset, bytes] : marks) {
    ok = ok &&
         ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes.size());
  }
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot fill " + path.string());
}

void set_file_times(const std::filesystem::path& path, uint64_t atime, uint64_t mtime) {
  // utimensat reads the access time from element 0 and the write time from element 1, here with
  // zero nanoseconds. Flag 0 follows a symlink to its target.
  struct timespec times[2] = {{static_cast<time_t>(atime), 0}, {static_cast<time_t>(mtime), 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot date " + path.string());
}

}  // namespace kelpa::testing
#endif
