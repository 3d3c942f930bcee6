/*
 * Looks at directory entries through statx without following links, and flags an entry as the root
 * of another mount either by the kernel's mount-root attribute or by a device that differs from
 * its folder's. unmounted_host_path finds the descriptor's mount id in the table parsed from
 * /proc/self/mountinfo, then maps a path under a bind mount inside a drive onto the mount showing
 * the most of that file system. host_at opens a long path's folders a stretch at a time, so no
 * single call gets a path the kernel would refuse.
 */
#include "platform/posix/host_mounts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

namespace kelpa::platform {
namespace {

// Birth time is asked for but may not be given, so stat_entry checks stx_mask before reading it.
constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_MNT_ID | STATX_BTIME;

void stat_from_statx(const struct statx& sx, struct stat& st) {
  st = {};
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
  st.st_ino = sx.stx_ino;
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
  st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
  st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
}

// Seconds before 1970 give 0, the same as "not told". Example: 2 s and 5 ns give 2000000005.
uint64_t ns_of(const struct statx_timestamp& t) {
  return t.tv_sec < 0 ? 0 : static_cast<uint64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The attribute counts only where stx_attributes_mask says the kernel reports it; otherwise this
// is false and stat_entry falls back to comparing devices.
bool says_mount_root(const struct statx& sx) {
  return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// One line of /proc/self/mountinfo: the mount's id, its device, the folder of that file system it
// shows, and where it is mounted.
struct Mount {
  uint64_t id = 0;
  std::string device;
  std::string root;
  std::string point;
};

// Spaces, tabs, newlines and backslashes come as three octal digits after a backslash.
std::string unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool octal = text[i] == '\\';
    // Example: "a\040b" has a backslash then 0, 4, 0, which gives 0*64 + 4*8 + 0 = 32, a space, so
    // the result is "a b". A backslash without three octal digits after it is copied as it is.
    for (size_t k = 1; octal && k <= 3; ++k) octal = i + k < text.size() && text[i + k] >= '0' && text[i + k] <= '7';
    if (octal) {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<Mount> mounts() {
  std::vector<Mount> out;
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Mount mount;
    uint64_t parent = 0;
    // The fields are mount id, parent id, major:minor, root and mount point; the parent id is read
    // only to step past it. A line that does not parse is skipped.
    if (fields >> mount.id >> parent >> mount.device >> mount.root >> mount.point) {
      mount.root = unescaped(mount.root);
      mount.point = unescaped(mount.point);
      out.push_back(std::move(mount));
    }
  }
  return out;
}

// `path` is `folder` or lies below it.
bool at_or_below(const std::string& path, const std::string& folder) {
  if (folder == "/") return path.starts_with('/');
  // Example: "/srv/cx" is not below "/srv/c", because the character after the prefix is 'x', not
  // '/'.
  return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

// `path` lies strictly below some drive's folder.
bool below_a_drive(const DriveTable& drives, const std::string& path) {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    auto folder = drives.folder(letter);
    // A mount exactly at a drive's folder is that drive's own volume, so equality does not count.
    if (folder && path != *folder && at_or_below(path, *folder)) return true;
  }
  return false;
}

std::string joined(const std::string& folder, const std::string& below) {
  if (below.empty()) return folder;
  // Example: joined("/", "/x") is "/x" and joined("/srv", "/x") is "/srv/x".
  return folder == "/" ? below : folder + below;
}

}  // namespace

int stat_entry(int folder_fd, const char* name, dev_t folder_device, EntryStatus& out) {
  std::optional<dev_t> known = folder_device;
  return stat_entry(folder_fd, name, known, out);
}

int stat_entry(int folder_fd, const char* name, std::optional<dev_t>& folder_device, EntryStatus& out) {
  struct statx sx;
  // AT_NO_AUTOMOUNT keeps the look from mounting an automount point.
  if (::statx(folder_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kStatxMask, &sx) != 0) return errno;
  stat_from_statx(sx, out.st);
  out.birth_ns = (sx.stx_mask & STATX_BTIME) ? ns_of(sx.stx_btime) : 0;
  out.mount_point = false;
  if (S_ISLNK(out.st.st_mode)) return 0;
  if (says_mount_root(sx)) {
    out.mount_point = true;
    return 0;
  }
  if (!S_ISDIR(out.st.st_mode)) return 0;
  // The folder's device is read once, and the caller's optional keeps it for the later entries.
  if (!folder_device) {
    struct stat folder;
    if (::fstat(folder_fd, &folder) != 0) return errno;
    folder_device = folder.st_dev;
  }
  // This catches only other file systems; a bind mount of the same device shows up only through
  // the attribute.
  out.mount_point = out.st.st_dev != *folder_device;
  return 0;
}

bool is_mount_root(int folder_fd, const char* name) {
  struct statx sx;
  // An empty name looks at the open folder itself.
  int flags = AT_NO_AUTOMOUNT | (*name ? AT_SYMLINK_NOFOLLOW : AT_EMPTY_PATH);
  return ::statx(folder_fd, name, flags, kStatxMask, &sx) == 0 && says_mount_root(sx);
}

std::string unmounted_host_path(const DriveTable& drives, const std::string& host_path, int fd) {
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID)) return host_path;
  auto table = mounts();
  const Mount* own = nullptr;
  for (const auto& mount : table) {
    if (mount.id == sx.stx_mnt_id) own = &mount;
  }
  // A root of "/" means the mount shows the whole file system, so the path stays as it is.
  if (!own || own->root == "/" || !below_a_drive(drives, own->point)) return host_path;
  if (!at_or_below(host_path, own->point)) return "";
  // The mount that shows the most of the same file system around the bound folder.
  const Mount* whole = nullptr;
  for (const auto& mount : table) {
    if (&mount == own || mount.device != own->device || !at_or_below(own->root, mount.root)) continue;
    // The shortest root shows the most of the file system.
    if (!whole || mount.root.size() < whole->root.size()) whole = &mount;
  }
  if (!whole) return "";
  // Example: own point "/m/in" with root "/d", and whole point "/srv/c" with root "/": "/m/in/x"
  // becomes "/d/x", then "/srv/c/d/x".
  std::string in_file_system = joined(own->root, host_path.substr(own->point == "/" ? 0 : own->point.size()));
  return joined(whole->point, in_file_system.substr(whole->root == "/" ? 0 : whole->root.size()));
}

Expected<HostAt, IoError> host_at(const std::string& host_path) {
  // Room for the longest whole path one call takes, with its terminating NUL.
  constexpr size_t kStretch = PATH_MAX - 1;
  HostAt out;
  out.rest = host_path;
  // A short path needs no folder: at() then gives AT_FDCWD.
  if (out.rest.size() < kStretch) return out;
  if (out.rest.starts_with('/')) {
    out.folder = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!out.folder.valid()) return io_error_from_errno(errno);
    out.rest.erase(0, out.rest.find_first_not_of('/'));
  }
  while (out.rest.size() >= kStretch) {
    // Cutting at the last slash within the limit keeps each opened prefix short enough. A single
    // name too long to split gives ENAMETOOLONG.
    size_t cut = out.rest.rfind('/', kStretch - 1);
    if (cut == std::string::npos || cut == 0) return io_error_from_errno(ENAMETOOLONG);
    Fd next(::openat(out.at(), out.rest.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!next.valid()) return io_error_from_errno(errno);
    out.folder = std::move(next);
    out.rest.erase(0, cut + 1);
  }
  return out;
}

}  // namespace kelpa::platform
