#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/host_removal.h"
#include "platform/posix/posix_platform.h"
#include "platform/seekable_file.h"

namespace kelpa::platform {
namespace {

// Linux's default read-ahead, which the sequential advice doubles.
constexpr off_t kReadAheadWindow = 128 * 1024;

class PosixReadableFile final : public ReadableFile, public SeekableFile {
 public:
  PosixReadableFile(int fd, uint64_t length) : fd_(fd), length_(length) {}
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

  // What the open's own metadata read saw: a file that changes length while open is read as changed.
  Expected<uint64_t, IoError> length() const override { return length_; }

  Expected<size_t, IoError> read_at(uint64_t offset, char* buffer, size_t size) override {
    for (;;) {
      ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) return io_error_from_errno(errno);
    }
  }

 private:
  int fd_;
  uint64_t length_;
};

}  // namespace

Expected<FileId, IoError> PosixFileSystem::file_id(std::string_view path) const {
  auto host = drives_.to_host(path);
  if (!host) return io_error_from_errno(ENOENT);
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return io_error_from_errno(errno);
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Expected<std::unique_ptr<ReadableFile>, IoError> open_host_file(const std::string& host) {
  return open_host_file_at(AT_FDCWD, host.c_str());
}

Expected<std::unique_ptr<ReadableFile>, IoError> open_host_file_at(int folder_fd, const char* name) {
  // Non-blocking, so a pipe that took a file's place opens at once and is then turned away; a
  // regular file reads the same either way.
  int fd = ::openat(folder_fd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return io_error_from_errno(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return io_failure("not a regular file");
  }
  // A file that fits in the read-ahead window is read alike with or without the advice: the call
  // would only cost a system call per small file.
  if (st.st_size > kReadAheadWindow) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::unique_ptr<ReadableFile>(std::make_unique<PosixReadableFile>(fd, static_cast<uint64_t>(st.st_size)));
}

Expected<std::unique_ptr<ReadableFile>, IoError> PosixFileSystem::open_read(std::string_view path) const {
  auto host = drives_.to_host(path);
  if (!host) return io_error_from_errno(ENOENT);
  return open_host_file(*host);
}

}  // namespace kelpa::platform
