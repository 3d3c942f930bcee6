#include "platform/posix/posix_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/posix/host_mounts.h"
#include "platform/posix/host_removal.h"
#include "platform/utf8.h"

namespace kelpa::platform {
namespace {

uint64_t seconds_or_zero(const struct timespec& t) { return t.tv_sec > 0 ? static_cast<uint64_t>(t.tv_sec) : 0; }
uint64_t ns_or_zero(const struct timespec& t) {
  return t.tv_sec >= 0 ? static_cast<uint64_t>(t.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(t.tv_nsec) : 0;
}

// A symbolic link and a mount point are the stand-ins for name-surrogate reparse points.
void fill_from_stat(const struct stat& st, bool mount_point, FileMeta& meta) {
  meta.attributes = 0;
  meta.reparse_tag = 0;
  if (S_ISLNK(st.st_mode)) {
    meta.attributes |= kAttrReparsePoint;
    meta.reparse_tag = kReparseTagSymlink;
  } else if (mount_point) {
    meta.attributes |= kAttrReparsePoint;
    meta.reparse_tag = kReparseTagMountPoint;
  }
  if (S_ISDIR(st.st_mode)) meta.attributes |= kAttrDirectory;
  meta.length = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  meta.atime = seconds_or_zero(st.st_atim);
  meta.mtime = seconds_or_zero(st.st_mtim);
  meta.mtime_ns = ns_or_zero(st.st_mtim);
  meta.allocated = static_cast<uint64_t>(st.st_blocks) * 512;
  meta.links = S_ISDIR(st.st_mode) ? 1 : static_cast<uint32_t>(st.st_nlink);
  meta.id = FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// A Windows path that names no mapped drive, as Windows answers for a drive that is not there.
IoError unmapped() { return io_error_from_errno(ENOENT); }

// The folder a listing holds open: a file read by its name there is looked up from the folder,
// not from the drive down, which a walk that reads a record in thousands of folders pays each time.
class FolderAt final : public OpenFolder {
 public:
  explicit FolderAt(int fd) : fd_(fd) {}
  Expected<std::string, IoError> read_file(std::string_view name, size_t max_bytes) const override {
    if (!is_one_name(name)) return io_failure("not one name of the folder");
    auto opened = open_host_file_at(fd_, std::string(name).c_str());
    if (!opened) return opened.error();
    return read_whole(**opened, max_bytes);
  }

 private:
  int fd_;
};

}  // namespace

FileMeta file_meta_from_stat(const struct stat& st, bool mount_point) {
  FileMeta meta;
  fill_from_stat(st, mount_point, meta);
  return meta;
}

std::optional<std::string> PosixEnvironment::var(std::string_view name) const {
  std::string key(name);
  if (const char* value = std::getenv(key.c_str())) {
    if (!is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
  }
  if (name == "USERPROFILE") {
    const char* home = std::getenv("HOME");
    if (home && *home && is_valid_utf8(home)) return drives_.to_windows(home);
  }
  return std::nullopt;
}

std::optional<IoError> PosixFileSystem::list_dir(std::string_view path,
                                                 const std::function<void(const DirEntry&)>& visit) const {
  return list(path, visit, nullptr);
}

std::optional<IoError> PosixFileSystem::list_dir_open(std::string_view path,
                                                      const std::function<void(const DirEntry&)>& visit,
                                                      const std::function<void(const OpenFolder&)>& listed) const {
  return list(path, visit, &listed);
}

std::optional<IoError> PosixFileSystem::list(std::string_view path, const std::function<void(const DirEntry&)>& visit,
                                             const std::function<void(const OpenFolder&)>* listed) const {
  auto host = drives_.to_host(path);
  if (!host) return unmapped();
  // Through the folders on the way, so a folder deeper than any whole path the kernel takes is
  // listed all the same.
  auto at = host_at(*host);
  if (!at) return at.error();
  int fd = ::openat(at->at(), at->rest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return io_error_from_errno(errno);
  std::optional<dev_t> device;
  // Read the entries straight from the kernel: the directory stream would add a stat and two fcntl
  // calls per folder, which the size walks pay twenty thousand times on a large tree.
  alignas(struct dirent64) char buffer[32 * 1024];
  DirEntry entry;
  for (;;) {
    ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t offset = 0; offset < n;) {
      auto* d = reinterpret_cast<struct dirent64*>(buffer + offset);
      offset += d->d_reclen;
      const char* name = d->d_name;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      // A host name holding '\\' is no one Windows name: joined to its folder's path it would name
      // an entry further down. It is walked and removed only with its folder, by the host's own
      // listing.
      if (std::strchr(name, '\\')) continue;
      EntryStatus status;
      if (stat_entry(fd, name, device, status) != 0) continue;
      entry.name = name;
      fill_from_stat(status.st, status.mount_point, entry);
      visit(entry);
    }
  }
  if (listed) (*listed)(FolderAt(fd));
  ::close(fd);
  return std::nullopt;
}

Expected<FileMeta, IoError> PosixFileSystem::metadata(std::string_view path, bool follow_links) const {
  auto host = drives_.to_host(path);
  if (!host) return unmapped();
  auto at = host_at(*host);
  if (!at) return at.error();
  struct stat st;
  if (::fstatat(at->at(), at->rest.c_str(), &st, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return io_error_from_errno(errno);
  }
  // A drive's own folder is the root of its volume, whatever the host mounted there.
  bool mount_point = !follow_links && !S_ISLNK(st.st_mode) && !is_drive_folder(*host) &&
                     is_mount_root(at->at(), at->rest.c_str());
  return file_meta_from_stat(st, mount_point);
}

Expected<uint64_t, IoError> PosixFileSystem::compressed_size(std::string_view path) const {
  auto meta = metadata(path, true);
  if (!meta) return meta.error();
  return *meta->allocated;
}

Expected<std::string, IoError> PosixFileSystem::read_link(std::string_view path) const {
  auto host = drives_.to_host(path);
  if (!host) return unmapped();
  std::string target(4096, '\0');
  ssize_t n = ::readlink(host->c_str(), target.data(), target.size());
  if (n < 0) return io_error_from_errno(errno);
  target.resize(static_cast<size_t>(n));
  if (!target.empty() && target[0] == '/') {
    if (auto windows = drives_.to_windows(target)) return *windows;
  }
  for (char& c : target) {
    if (c == '/') c = '\\';
  }
  return target;
}

Expected<bool, IoError> PosixFileSystem::path_exists(std::string_view path) const {
  auto host = drives_.to_host(path);
  // A path on no mapped drive cannot be judged gone: the drive may only be missing from the table.
  if (!host) return io_failure("this path is on no drive of this computer");
  struct stat st;
  if (::stat(host->c_str(), &st) == 0) return true;
  // ENOTDIR is how POSIX says what Windows reports as ERROR_PATH_NOT_FOUND.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return io_error_from_errno(errno);
}

Expected<std::string, IoError> PosixFileSystem::real_location(std::string_view path) const {
  auto host = drives_.to_host(path);
  if (!host) return unmapped();
  Fd opened(::open(host->c_str(), O_PATH | O_CLOEXEC));
  if (!opened.valid()) return io_error_from_errno(errno);
  std::string real = real_host_path(opened.get());
  if (real.empty()) return unmapped();
  DriveTable resolved = drives_.resolved();
  real = unmounted_host_path(resolved, real, opened.get());
  // A place outside every mapped drive has no Windows path at all.
  auto windows = real.empty() ? std::nullopt : resolved.to_windows(real);
  if (!windows) return unmapped();
  return *windows;
}

std::optional<IoError> PosixFileSystem::replace_file(std::string_view path, std::string_view bytes) const {
  auto host = drives_.to_host(path);
  if (!host) return unmapped();
  return replace_host_file(*host, bytes);
}

bool PosixFileSystem::is_drive_folder(const std::string& host) const {
  std::string path = host;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    auto folder = drives_.folder(letter);
    if (folder && *folder == path) return true;
  }
  return false;
}

DriveType PosixFileSystem::drive_type(std::string_view root) const {
  if (root.size() < 2 || root[1] != ':') return DriveType::NoRootDir;
  auto folder = drives_.folder(root[0]);
  if (!folder) return DriveType::NoRootDir;
  struct stat st;
  if (::stat(folder->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DriveType::NoRootDir;
  return DriveType::Fixed;
}

}  // namespace kelpa::platform
