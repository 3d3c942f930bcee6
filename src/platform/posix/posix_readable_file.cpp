#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/host_removal.h"
#include "platform/posix/posix_platform.h"
#include "platform/seekable_file.h"

namespace kelpa::platform {
namespace {

class PosixReadableFile final : public ReadableFile, public SeekableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  ~PosixReadableFile() override { ::close(fd_); }
  PosixReadableFile(const PosixReadableFile&) = delete;
  PosixReadableFile& operator=(const PosixReadableFile&) = delete;

  Expected<size_t, IoError> read(char* buffer, size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_, buffer, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return io_error_from_errno(errno);
    }
  }

  std::optional<IoError> seek(uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return io_error_from_errno(errno);
    return std::nullopt;
  }

 private:
  int fd_;
};

}  // namespace

Expected<FileId, IoError> PosixFileSystem::file_id(std::string_view path) const {
  auto host = drives_.to_host(path);
  if (!host) return io_error_from_errno(ENOENT);
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return io_error_from_errno(errno);
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Expected<std::unique_ptr<ReadableFile>, IoError> PosixFileSystem::open_read(std::string_view path) const {
  auto host = drives_.to_host(path);
  if (!host) return io_error_from_errno(ENOENT);
  // Non-blocking, so a pipe that took a file's place opens at once and is then turned away; a
  // regular file reads the same either way.
  int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return io_error_from_errno(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return io_failure("not a regular file");
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::unique_ptr<ReadableFile>(std::make_unique<PosixReadableFile>(fd));
}

}  // namespace kelpa::platform
