/*
 * Finds the local application-data folder from the environment, makes folders below it, and reads,
 * replaces, renames and locks files there. Files are replaced by writing a synced temporary beside
 * the target and renaming it over, so readers see either the old bytes or the new. A lock is an
 * exclusive flock held by an open descriptor, released when the returned lock object is destroyed.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/posix/host_removal.h"
#include "platform/posix/posix_platform.h"

namespace kelpa::platform {
namespace {

// Unset or relative values give "", which base_from_environment treats as absent, so a relative
// XDG_DATA_HOME falls through to HOME.
std::string absolute_env(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// Short writes are resumed; a write of zero bytes counts as failure so the loop cannot spin, and
// errno is left for the caller.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Closing the descriptor drops the flock, so the lock lasts exactly as long as this object.
class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string PosixLocalData::base_from_environment() {
  if (auto xdg = absolute_env("XDG_DATA_HOME"); !xdg.empty()) return xdg;
  if (auto home = absolute_env("HOME"); !home.empty()) return home + "/.local/share";
  return {};
}

Expected<std::string, IoError> PosixLocalData::folder(std::string_view identifier) const {
  if (base_.empty()) return io_failure("unknown path");
  std::filesystem::path dir = std::filesystem::path(base_) / std::string(identifier);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return io_failure(ec.message());
  return dir.string();
}

Expected<std::string, IoError> PosixLocalData::read_file(const std::string& path, size_t max_bytes) const {
  auto opened = open_host_file(path);
  if (!opened) return opened.error();
  return read_whole(**opened, max_bytes);
}

std::optional<IoError> PosixLocalData::replace_file(const std::string& path, std::string_view bytes) const {
  return replace_host_file(path, bytes);
}

std::optional<IoError> PosixLocalData::rename_file(const std::string& from, const std::string& to) const {
  if (::rename(from.c_str(), to.c_str()) != 0) return io_error_from_errno(errno);
  return std::nullopt;
}

Expected<std::unique_ptr<FileLock>, IoError> PosixLocalData::lock_file(const std::string& path) const {
  // O_NONBLOCK: a FIFO planted there never holds the open up.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return io_error_from_errno(errno);
  // Owned before fstat so every early return below still closes the descriptor.
  auto lock = std::make_unique<PosixFileLock>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return io_error_from_errno(errno);
  if (!S_ISREG(st.st_mode)) return io_failure("not a regular file");
  // Blocks until other holders release; only EINTR is retried.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return io_error_from_errno(errno);
  }
  return std::unique_ptr<FileLock>(std::move(lock));
}

std::optional<IoError> replace_host_file(const std::string& path, std::string_view bytes) {
  // mkstemp fills the X's in place; the file sits beside the target so rename stays on one file
  // system.
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return io_failure(std::strerror(errno));
  bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
  // Taken before close, which may overwrite errno.
  int write_errno = errno;
  // A close failure is reported only when writing had succeeded; otherwise the earlier error
  // stands.
  if (::close(fd) != 0 && written) {
    written = false;
    write_errno = errno;
  }
  if (written && ::rename(temp.c_str(), path.c_str()) == 0) return std::nullopt;
  if (written) write_errno = errno;
  ::unlink(temp.c_str());
  return io_failure(std::strerror(write_errno));
}

}  // namespace kelpa::platform
