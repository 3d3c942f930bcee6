#include "platform/posix/host_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kelpa::platform {
namespace {

// The Windows codes the cleaner's messages are keyed on; other errors keep only their kind.
std::optional<uint32_t> windows_code(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES:
    case EPERM: return 5;
    case EBUSY:
    case ETXTBSY: return 32;
    default: return std::nullopt;
  }
}

struct ParentAndName {
  int parent_fd = -1;
  std::string name;
};

// The folder that holds the path, opened, and the entry's own name; refuses names that are not
// one entry ("", ".", "..", a root).
std::optional<IoError> open_parent(const std::string& host_path, ParentAndName& out) {
  std::string path = host_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  out.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (out.name.empty() || out.name == "." || out.name == "..") return io_error_from_errno(EINVAL);
  out.parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (out.parent_fd < 0) return io_error_from_errno(errno);
  return std::nullopt;
}

std::optional<IoError> remove_tree_at(int parent_fd, const char* name) {
  int fd = ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Not a folder any more (a link or a file took its place): remove that one entry only.
    if (errno == ENOTDIR || errno == ELOOP) {
      if (::unlinkat(parent_fd, name, 0) != 0) return io_error_from_errno(errno);
      return std::nullopt;
    }
    return io_error_from_errno(errno);
  }
  if (auto failure = remove_host_children(fd)) return failure;
  if (::unlinkat(parent_fd, name, AT_REMOVEDIR) != 0) return io_error_from_errno(errno);
  return std::nullopt;
}

}  // namespace

IoError io_error_from_errno(int err) {
  IoError error;
  error.code = windows_code(err);
  error.kind = err == ENOENT ? IoErrorKind::NotFound
               : (err == EACCES || err == EPERM) ? IoErrorKind::PermissionDenied
                                                 : IoErrorKind::Other;
  error.description = std::string(std::strerror(err)) + " (os error " +
                      std::to_string(error.code ? *error.code : static_cast<uint32_t>(err)) + ")";
  return error;
}

std::optional<IoError> remove_host_children(int dir_fd) {
  int list_fd = ::dup(dir_fd);
  DIR* dir = list_fd < 0 ? nullptr : ::fdopendir(list_fd);
  if (!dir) {
    int err = errno;
    if (list_fd >= 0) ::close(list_fd);
    ::close(dir_fd);
    return io_error_from_errno(err);
  }
  // Names first, removal after: unlinking while readdir runs may skip entries.
  std::vector<std::pair<std::string, bool>> entries;
  while (struct dirent* d = ::readdir(dir)) {
    const char* name = d->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    struct stat st;
    bool is_dir = ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    entries.emplace_back(name, is_dir);
  }
  ::closedir(dir);
  std::optional<IoError> failure;
  for (const auto& [name, is_dir] : entries) {
    if (is_dir) {
      failure = remove_tree_at(dir_fd, name.c_str());
    } else if (::unlinkat(dir_fd, name.c_str(), 0) != 0) {
      failure = io_error_from_errno(errno);
    }
    if (failure) break;
  }
  ::close(dir_fd);
  return failure;
}

std::optional<IoError> remove_host_entry(const std::string& host_path) {
  ParentAndName at;
  if (auto failure = open_parent(host_path, at)) return failure;
  std::optional<IoError> failure;
  // unlinkat without AT_REMOVEDIR refuses a folder, so a folder that took a file's place survives.
  if (::unlinkat(at.parent_fd, at.name.c_str(), 0) != 0) failure = io_error_from_errno(errno);
  ::close(at.parent_fd);
  return failure;
}

std::optional<IoError> remove_host_tree(const std::string& host_path) {
  ParentAndName at;
  if (auto failure = open_parent(host_path, at)) return failure;
  auto failure = remove_tree_at(at.parent_fd, at.name.c_str());
  ::close(at.parent_fd);
  return failure;
}

}  // namespace kelpa::platform
