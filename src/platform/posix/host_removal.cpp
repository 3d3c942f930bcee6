#include "platform/posix/host_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "base/win_path.h"
#include "platform/posix/host_mounts.h"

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

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Every name in an open folder but "." and "..", read before anything is removed (removing while
// the listing runs may skip entries).
std::optional<IoError> list_names(int fd, std::vector<std::string>& names) {
  alignas(struct dirent64) char buffer[16 * 1024];
  for (;;) {
    ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
    if (n < 0) return io_error_from_errno(errno);
    if (n == 0) return std::nullopt;
    for (ssize_t offset = 0; offset < n;) {
      auto* d = reinterpret_cast<struct dirent64*>(buffer + offset);
      offset += d->d_reclen;
      if (!is_dot_or_dot_dot(d->d_name)) names.emplace_back(d->d_name);
    }
  }
}

uint64_t ns_of(const struct timespec& t) {
  return t.tv_sec < 0 ? 0 : static_cast<uint64_t>(t.tv_sec) * 1'000'000'000 + static_cast<uint64_t>(t.tv_nsec);
}

FileId id_of(const struct stat& st) { return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}; }

// A folder's mode as it was before the walk made it writable, which moves its change time: told
// to `own` as Kelpa's act.
void give_mode_back(int folder_fd, mode_t mode, OwnChanges* own) {
  struct stat st;
  bool known = own && ::fstat(folder_fd, &st) == 0;
  uint64_t from = OwnChanges::now_ns();
  if (::fchmod(folder_fd, mode) == 0 && known) own->note(id_of(st), ns_of(st.st_ctim), from);
}

// unlinkat in a folder of a removal for good. A folder without write permission stands for a
// read-only one on Windows, where the attribute guards no cache's contents (Go leaves its module
// cache so): a folder the walk holds open and its user owns is made writable for that user, only
// once an unlink in it was refused, and given its mode back when the unlink still fails; otherwise
// `given` keeps its mode for the walk to give back as it leaves the folder, since it may stay.
// Without `given`, as for the folder held only for its place (the one that holds the selected
// entry), the folder is never changed.
int unlink_in(int folder_fd, const char* name, int flags, std::optional<mode_t>* given = nullptr,
              OwnChanges* own = nullptr) {
  if (::unlinkat(folder_fd, name, flags) == 0) return 0;
  if (errno != EACCES) return errno;
  struct stat st;
  if (!given || ::fstat(folder_fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & S_IWUSR) ||
      ::fchmod(folder_fd, (st.st_mode & 07777) | S_IWUSR) != 0) {
    return EACCES;
  }
  if (::unlinkat(folder_fd, name, flags) == 0) {
    *given = st.st_mode & 07777;
    return 0;
  }
  int err = errno;
  give_mode_back(folder_fd, st.st_mode & 07777, own);
  return err;
}

// One folder of a walk: where it came from, who it is, and the folders inside still to remove.
struct Level {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  std::vector<std::string> folders;
  bool holds_changed = false;  // something inside stays: so does this folder
  std::optional<mode_t> mode;  // its own, once the walk made it writable
};

// Tells the watch, when there is one and it asks, where the walk is: the entry `name` just removed
// from the folder that `levels` lead to below the removed entry `top`.
class Follower {
 public:
  Follower(RemovalWatch* watch, std::string_view top, const KeepChanged& keep = {}, OwnChanges* own = nullptr)
      : watch_(watch), top_(top), keep_(keep), own_(own) {}
  void removed(const std::vector<Level>& levels, const std::string& name, uint64_t bytes) const {
    if (!watch_ || !watch_->due(bytes)) return;
    std::string path(top_);
    for (size_t i = 1; i < levels.size(); ++i) path = win_path::join(path, levels[i].name);
    watch_->removed(bytes, win_path::join(path, name));
  }
  bool stopped() const { return watch_ && watch_->stopped(); }
  // Judged by the times the entry would have without Kelpa's own acts on it, looked up only when
  // its times as they are would keep it.
  bool changed(const EntryStatus& entry) const {
    if (!keep_.any()) return false;
    EntryTimes times{S_ISDIR(entry.st.st_mode) && !entry.mount_point, ns_of(entry.st.st_mtim), ns_of(entry.st.st_ctim),
                     entry.birth_ns};
    if (!keep_.holds(times)) return false;
    if (!own_) return true;
    times.changed_ns = own_->genuine(id_of(entry.st), times.changed_ns);
    return keep_.holds(times);
  }
  OwnChanges* own() const { return own_; }
  // A file with several names that stays is counted at the first of them.
  bool first_sight(const struct stat& st) const { return counted_.emplace(st.st_dev, st.st_ino).second; }

 private:
  RemovalWatch* watch_;
  std::string_view top_;
  KeepChanged keep_;
  OwnChanges* own_;
  mutable std::set<std::pair<dev_t, ino_t>> counted_;
};

// Unlinks one entry that is not a real folder and books its bytes, which only its last link frees;
// the other names of a file it leaves have their change time moved by Kelpa. `vanished_ok`: inside
// a folder walk, an entry someone else removed meanwhile is simply gone.
std::optional<IoError> unlink_counted(int folder_fd, const std::string& name, const struct stat& st, Removal& out,
                                      bool vanished_ok, const Follower& follower, Level* level = nullptr) {
  uint64_t from = st.st_nlink > 1 && follower.own() ? OwnChanges::now_ns() : 0;
  if (int err = unlink_in(folder_fd, name.c_str(), 0, level ? &level->mode : nullptr, follower.own())) {
    if (vanished_ok && err == ENOENT) return std::nullopt;
    return io_error_from_errno(err);
  }
  if (st.st_nlink <= 1) {
    out.bytes += allocated_size(st);
  } else if (follower.own()) {
    follower.own()->note(id_of(st), ns_of(st.st_ctim), from);
  }
  return std::nullopt;
}

// An entry that stays because it changed, with every byte it holds on disk, each file once, its
// other names wherever they lie.
void leave_changed(int folder_fd, const std::string& name, const EntryStatus& entry, Removal& out,
                   const Follower& follower) {
  out.changed = true;
  if (!S_ISDIR(entry.st.st_mode)) {
    if (entry.st.st_nlink <= 1 || follower.first_sight(entry.st)) out.changed_bytes += allocated_size(entry.st);
    return;
  }
  Fd folder(::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.valid()) out.changed_bytes += survey_host_tree(std::move(folder), "", nullptr, HardLinks::HeldOnce).bytes;
}

// Removes every entry of the open folder that is not a real folder, and lists the real folders
// into the deepest level. A mount point stays, and what it leads to is never entered.
std::optional<IoError> clear_entries(int fd, std::vector<Level>& levels, Removal& out, const Follower& follower) {
  Level& level = levels.back();
  std::vector<std::string> names;
  if (auto failure = list_names(fd, names)) return failure;
  for (auto& name : names) {
    if (follower.stopped()) {
      out.stopped = true;
      return std::nullopt;
    }
    EntryStatus entry;
    if (int err = stat_entry(fd, name.c_str(), level.device, entry)) {
      if (err == ENOENT) continue;
      return io_error_from_errno(err);
    }
    if (entry.mount_point) continue;
    if (follower.changed(entry)) {
      leave_changed(fd, name, entry, out, follower);
      level.holds_changed = true;
    } else if (S_ISDIR(entry.st.st_mode)) {
      level.folders.push_back(std::move(name));
    } else if (auto failure = unlink_counted(fd, name, entry.st, out, true, follower, &level)) {
      return failure;
    } else {
      follower.removed(levels, name, out.bytes);
    }
  }
  return std::nullopt;
}

// A folder just opened by name is the root of another mount (mounted since it was listed): it
// is not entered.
bool entered_a_mount(const struct stat& opened, const Level& from, int opened_fd) {
  return opened.st_dev != from.device || is_mount_root(opened_fd, "");
}

// The climb of a walk back to the folder above, checked to be the very folder it left.
bool climb(Fd& fd, dev_t device, ino_t inode) {
  Fd up(::openat(fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st;
  if (!up.valid() || ::fstat(up.get(), &st) != 0 || st.st_dev != device || st.st_ino != inode) return false;
  fd = std::move(up);
  return true;
}

// Another removal took the folder the walk is in: nothing of it is left to climb out of.
bool removed_meanwhile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && st.st_nlink == 0;
}

IoError moved_away() {
  return IoError{std::nullopt, IoErrorKind::Other, "the folder was moved while it was being removed"};
}

// Where a walk is: the folder open now, and the levels that lead there from the top.
struct Walk {
  Fd fd;
  std::vector<Level> levels;
};

// Everything below the open folder `walk.fd`, deepest first; that folder itself stays. One
// descriptor is open at a time: the walk enters a folder by name without following a link, and
// climbs back through "..", checking that it arrived in the very folder it left, so a folder moved
// elsewhere meanwhile stops the walk rather than leading it there. A folder it made writable gets
// its mode back as the walk leaves it.
Removal walk_tree(Walk& walk, const Follower& follower) {
  Removal out;
  Fd& fd = walk.fd;
  std::vector<Level>& levels = walk.levels;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    out.failure = io_error_from_errno(errno);
    return out;
  }
  levels.push_back(Level{"", st.st_dev, st.st_ino, {}});
  if ((out.failure = clear_entries(fd.get(), levels, out, follower)) || out.stopped) return out;
  while (true) {
    if (follower.stopped()) {
      out.stopped = true;
      return out;
    }
    Level& level = levels.back();
    if (!level.folders.empty()) {
      std::string child = std::move(level.folders.back());
      level.folders.pop_back();
      Fd next(::openat(fd.get(), child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) {
        if (errno == ENOENT) continue;
        // No longer a folder (a link or a file took its place): that one entry goes.
        if (errno == ENOTDIR || errno == ELOOP) {
          if (::fstatat(fd.get(), child.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
          if ((out.failure = unlink_counted(fd.get(), child, st, out, true, follower, &level))) return out;
          continue;
        }
        out.failure = io_error_from_errno(errno);
        return out;
      }
      if (::fstat(next.get(), &st) != 0) {
        out.failure = io_error_from_errno(errno);
        return out;
      }
      if (entered_a_mount(st, level, next.get())) continue;
      fd = std::move(next);
      levels.push_back(Level{std::move(child), st.st_dev, st.st_ino, {}});
      if ((out.failure = clear_entries(fd.get(), levels, out, follower)) || out.stopped) return out;
      continue;
    }
    if (levels.size() == 1) return out;
    if (level.mode) give_mode_back(fd.get(), *std::exchange(level.mode, std::nullopt), follower.own());
    const Level& above = levels[levels.size() - 2];
    if (!climb(fd, above.device, above.inode)) {
      out.failure = removed_meanwhile(fd.get()) ? io_error_from_errno(ENOENT) : moved_away();
      return out;
    }
    std::string done = std::move(level.name);
    bool holds_changed = level.holds_changed;
    levels.pop_back();
    if (holds_changed) {
      levels.back().holds_changed = true;
      continue;
    }
    if (int err = unlink_in(fd.get(), done.c_str(), AT_REMOVEDIR, &levels.back().mode, follower.own());
        err != 0 && err != ENOENT) {
      out.failure = io_error_from_errno(err);
      return out;
    }
  }
}

// The walk of walk_tree, which may end anywhere below `top`: on the way back up from where it
// ended, each folder it made writable gets its mode back, as far as the climb still leads.
Removal clear_tree(Fd top, const Follower& follower) {
  Walk walk{std::move(top), {}};
  Removal out = walk_tree(walk, follower);
  for (size_t i = walk.levels.size(); i-- > 0;) {
    if (walk.levels[i].mode) give_mode_back(walk.fd.get(), *walk.levels[i].mode, follower.own());
    if (i > 0 && !climb(walk.fd, walk.levels[i - 1].device, walk.levels[i - 1].inode)) break;
  }
  return out;
}

// One folder of a survey: who it is, how long its path text is, and the folders inside still to
// walk.
struct SurveyLevel {
  dev_t device = 0;
  ino_t inode = 0;
  size_t path_length = 0;
  std::vector<std::string> folders;
};

// Hard-linked files seen so far, and how many of their links: their bytes count once every link
// has been seen inside the folder.
using LinkCounts = std::map<std::pair<dev_t, ino_t>, nlink_t>;

void survey_entries(int fd, SurveyLevel& level, std::string& path, const std::function<bool(std::string_view)>& flag,
                    LinkCounts& links, HardLinks counted, TreeSurvey& out) {
  std::vector<std::string> names;
  if (list_names(fd, names)) {
    out.complete = false;
    return;
  }
  for (auto& name : names) {
    path.resize(level.path_length);
    path += '\\';
    path += name;
    if (flag && flag(path)) {
      out.flagged = true;
      return;
    }
    EntryStatus entry;
    if (int err = stat_entry(fd, name.c_str(), level.device, entry)) {
      out.complete = out.complete && err == ENOENT;
      continue;
    }
    if (entry.mount_point) {
      out.holds_mount_point = true;
    } else if (S_ISDIR(entry.st.st_mode)) {
      level.folders.push_back(std::move(name));
    } else if (entry.st.st_nlink <= 1 || ++links[{entry.st.st_dev, entry.st.st_ino}] ==
                                             (counted == HardLinks::HeldOnce ? 1 : entry.st.st_nlink)) {
      out.bytes += allocated_size(entry.st);
    }
  }
}

}  // namespace

TreeSurvey survey_host_tree(Fd top, std::string path, const std::function<bool(std::string_view)>& flag,
                            HardLinks counted) {
  TreeSurvey out;
  LinkCounts links;
  Fd fd = std::move(top);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    out.complete = false;
    return out;
  }
  std::vector<SurveyLevel> levels{{st.st_dev, st.st_ino, path.size(), {}}};
  survey_entries(fd.get(), levels.back(), path, flag, links, counted, out);
  while (!out.flagged) {
    SurveyLevel& level = levels.back();
    if (!level.folders.empty()) {
      std::string child = std::move(level.folders.back());
      level.folders.pop_back();
      Fd next(::openat(fd.get(), child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid() || ::fstat(next.get(), &st) != 0) {
        out.complete = out.complete && errno == ENOENT;
        continue;
      }
      if (st.st_dev != level.device || is_mount_root(next.get(), "")) {
        out.holds_mount_point = true;
        continue;
      }
      path.resize(level.path_length);
      path += '\\';
      path += child;
      fd = std::move(next);
      levels.push_back(SurveyLevel{st.st_dev, st.st_ino, path.size(), {}});
      survey_entries(fd.get(), levels.back(), path, flag, links, counted, out);
      continue;
    }
    if (levels.size() == 1) break;
    levels.pop_back();
    if (!climb(fd, levels.back().device, levels.back().inode)) {
      // Moved away while it was walked: what is left of it cannot be measured from here.
      out.complete = false;
      break;
    }
  }
  return out;
}

uint64_t allocated_size(const struct stat& st) {
  return std::min(static_cast<uint64_t>(st.st_blocks) * 512, static_cast<uint64_t>(st.st_size));
}

void Fd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

IoError io_error_from_errno(int err) {
  IoError error;
  error.code = windows_code(err);
  // ENOTDIR is how POSIX says what Windows reports as ERROR_PATH_NOT_FOUND: a folder on the way is
  // not there, so the path names nothing.
  error.kind = (err == ENOENT || err == ENOTDIR) ? IoErrorKind::NotFound
               : (err == EACCES || err == EPERM) ? IoErrorKind::PermissionDenied
                                                 : IoErrorKind::Other;
  error.description = std::string(std::strerror(err)) + " (os error " +
                      std::to_string(error.code ? *error.code : static_cast<uint32_t>(err)) + ")";
  return error;
}

Expected<ParentAndName, IoError> open_parent(const std::string& host_path) {
  std::string path = host_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  ParentAndName out;
  out.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (out.name.empty() || out.name == "." || out.name == "..") return io_error_from_errno(EINVAL);
  out.folder = Fd(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!out.folder.valid()) return io_error_from_errno(errno);
  return out;
}

std::string real_host_path(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_nlink == 0) return "";
  std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(4096, '\0');
  ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size() || target[0] != '/') return "";
  target.resize(static_cast<size_t>(n));
  return target;
}

Removal remove_host_entry_at(int folder_fd, const std::string& name, bool as_folder, RemovalWatch* watch,
                             std::string_view windows_path, const KeepChanged& keep, OwnChanges* own) {
  Removal out;
  struct stat st;
  EntryStatus entry;
  int err = ::fstat(folder_fd, &st) != 0 ? errno : stat_entry(folder_fd, name.c_str(), st.st_dev, entry);
  if (err) {
    out.failure = io_error_from_errno(err);
    return out;
  }
  st = entry.st;
  Follower follower(watch, windows_path, keep, own);
  if (follower.changed(entry)) {
    leave_changed(folder_fd, name, entry, out, follower);
    return out;
  }
  // unlinkat without AT_REMOVEDIR refuses a folder, so a folder that took a file's place survives.
  if (!as_folder || !S_ISDIR(st.st_mode)) {
    out.failure = unlink_counted(folder_fd, name, st, out, false, follower);
    return out;
  }
  Fd folder(::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // A mount point is never removed through: what it leads to is another place.
  if (folder.valid() && is_mount_root(folder.get(), "")) {
    out.failure = io_error_from_errno(EBUSY);
    return out;
  }
  if (!folder.valid()) {
    // A link or a file took the folder's place since it was looked at: only that entry goes.
    if ((errno == ENOTDIR || errno == ELOOP) && ::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      out.failure = unlink_counted(folder_fd, name, st, out, false, follower);
    } else {
      out.failure = io_error_from_errno(errno);
    }
    return out;
  }
  out = clear_tree(std::move(folder), follower);
  if (out.failure || out.stopped || out.changed) return out;
  if (::unlinkat(folder_fd, name.c_str(), AT_REMOVEDIR) != 0) out.failure = io_error_from_errno(errno);
  return out;
}

Removal remove_host_children(Fd folder) { return clear_tree(std::move(folder), Follower(nullptr, "")); }

}  // namespace kelpa::platform
