#include "platform/posix/freedesktop_trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "platform/posix/host_mounts.h"
#include "platform/posix/host_removal.h"
#include "platform/posix/posix_remover.h"
#include "platform/recycle_bin_room.h"

namespace kelpa::platform {
namespace {

IoError errno_failure(int err) { return io_failure(std::strerror(err)); }

std::string parent_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder where the volume holding `path` is mounted: the highest ancestor on the same device.
std::string mount_top(const std::string& path, dev_t device) {
  std::string top = path;
  while (top != "/") {
    std::string up = parent_of(top);
    struct stat st;
    if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    top = up;
  }
  return top;
}

bool make_dirs(const std::string& path, mode_t mode) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (path != "/" && !make_dirs(parent_of(path), mode)) return false;
  return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

bool is_real_dir(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The trash folders a volume's top folder may hold, in the order the Trash rules try them: the
// shared .Trash (a real sticky folder) with our uid below it, then our own .Trash-$uid.
std::vector<std::string> volume_trash_candidates(const std::string& top) {
  std::string base = top == "/" ? "" : top;
  std::string uid = std::to_string(::getuid());
  std::vector<std::string> out;
  struct stat st;
  std::string shared = base + "/.Trash";
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    out.push_back(shared + "/" + uid);
  }
  out.push_back(base + "/.Trash-" + uid);
  return out;
}

// Percent-encodes everything but unreserved bytes and '/', as the Path key wants.
std::string url_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string deletion_date() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  return buffer;
}

// Creates info/NAME.trashinfo exclusively under the first free NAME; that reserves files/NAME.
Expected<std::string, IoError> reserve_name(const std::string& trash, const std::string& base,
                                            const std::string& info) {
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    std::string info_path = trash + "/info/" + name + ".trashinfo";
    struct stat st;
    if (::lstat((trash + "/files/" + name).c_str(), &st) == 0) continue;
    int fd = ::open(info_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno_failure(errno);
    }
    bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
    int err = errno;
    ::close(fd);
    if (!written) {
      ::unlink(info_path.c_str());
      return errno_failure(err);
    }
    return name;
  }
  return io_failure("no free name in the Recycle Bin");
}

// The entry `name` of an open folder is a trash folder or lies inside one, judged by the folders
// it really lies in: one climb through ".." a level, one descriptor open at a time.
bool inside_a_trash(int folder_fd, const std::string& name, const std::vector<std::string>& trashes) {
  std::vector<std::pair<dev_t, ino_t>> ids;
  for (const auto& trash : trashes) {
    struct stat st;
    if (::lstat(trash.c_str(), &st) == 0) ids.emplace_back(st.st_dev, st.st_ino);
  }
  auto is_trash = [&](const struct stat& st) {
    return std::find(ids.begin(), ids.end(), std::pair{st.st_dev, st.st_ino}) != ids.end();
  };
  struct stat st;
  if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && is_trash(st)) return true;
  Fd here(::openat(folder_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  while (here.valid() && ::fstat(here.get(), &st) == 0) {
    if (is_trash(st)) return true;
    Fd up(::openat(here.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat up_st;
    // The root is its own parent.
    if (!up.valid() || ::fstat(up.get(), &up_st) != 0 || (up_st.st_dev == st.st_dev && up_st.st_ino == st.st_ino)) {
      break;
    }
    here = std::move(up);
  }
  return false;
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// A trash's files/ and info/, opened for its walks. None when the trash folder or either part is
// the root of a mount: what a mount shows is another place, never the bin's to measure or empty.
struct TrashParts {
  Fd files;
  Fd info;
};

std::optional<TrashParts> open_parts(const std::string& trash) {
  Fd folder(::open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat folder_st;
  if (!folder.valid() || ::fstat(folder.get(), &folder_st) != 0 || is_mount_root(folder.get(), "")) {
    return std::nullopt;
  }
  TrashParts parts;
  for (auto [sub, fd] : {std::pair{"files", &parts.files}, std::pair{"info", &parts.info}}) {
    EntryStatus entry;
    if (stat_entry(folder.get(), sub, folder_st.st_dev, entry) != 0) continue;
    if (entry.mount_point) return std::nullopt;
    *fd = Fd(::openat(folder.get(), sub, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    // Mounted in its place since it was looked at.
    if (fd->valid() &&
        (::fstat(fd->get(), &st) != 0 || st.st_dev != folder_st.st_dev || is_mount_root(fd->get(), ""))) {
      return std::nullopt;
    }
  }
  return parts;
}

// The entries of an open folder that are no mount points, read through a listing of its own so
// the folder's own position stays where it was.
uint64_t count_entries(const Fd& folder) {
  struct stat st;
  if (!folder.valid() || ::fstat(folder.get(), &st) != 0) return 0;
  int own = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr;
  if (!dir) {
    if (own >= 0) ::close(own);
    return 0;
  }
  uint64_t count = 0;
  while (struct dirent* d = ::readdir(dir)) {
    EntryStatus entry;
    if (!is_dot_or_dot_dot(d->d_name) && stat_entry(::dirfd(dir), d->d_name, st.st_dev, entry) == 0 &&
        !entry.mount_point) {
      ++count;
    }
  }
  ::closedir(dir);
  return count;
}

// The size of what emptying frees, in the measure the clean books: one open folder at a time,
// never through a link or into a mount point.
uint64_t size_on_disk_below(const Fd& folder) {
  Fd walk(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return walk.valid() ? survey_host_tree(std::move(walk), "", nullptr).bytes : 0;
}

}  // namespace

std::string FreedesktopTrash::home_trash_from_environment() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/root") + "/.local/share/Trash";
}

std::optional<IoError> FreedesktopTrash::move_to(std::string_view path, uint64_t) {
  auto host = entry_host_path(drives_, path);
  if (!host) return io_failure("this is not a file or folder on a drive of this computer");
  auto opened = open_parent(*host);
  if (!opened) return opened.error();
  std::string item = *host;
  while (item.size() > 1 && item.back() == '/') item.pop_back();
  return move_at(opened->folder.get(), opened->name, item);
}

std::optional<IoError> FreedesktopTrash::move_at(int folder_fd, const std::string& name, const std::string& host_path) {
  struct stat st;
  if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_failure(errno);
  // Moved again, it would leave its record behind and be counted twice.
  if (inside_a_trash(folder_fd, name, existing_trashes())) return io_failure(std::string(kInRecycleBinAlready));

  // The home trash serves only its own volume; elsewhere the item's volume needs a trash of its own,
  // whose entries name their item relative to the volume's top folder.
  std::string trash;
  std::string key = host_path;
  struct stat home_st;
  if (make_dirs(home_trash_, 0700) && ::stat(home_trash_.c_str(), &home_st) == 0 && home_st.st_dev == st.st_dev) {
    trash = home_trash_;
  } else {
    std::string top = mount_top(parent_of(host_path), st.st_dev);
    for (const auto& candidate : volume_trash_candidates(top)) {
      if (::mkdir(candidate.c_str(), 0700) != 0 && errno != EEXIST) continue;
      struct stat cst;
      if (::lstat(candidate.c_str(), &cst) == 0 && S_ISDIR(cst.st_mode) && cst.st_uid == ::getuid() &&
          cst.st_dev == st.st_dev) {
        trash = candidate;
        break;
      }
    }
    if (trash.empty()) return io_failure("this drive has no Recycle Bin");
    key = host_path.substr(top == "/" ? 1 : top.size() + 1);
  }
  for (const char* sub : {"/files", "/info"}) {
    if (!make_dirs(trash + sub, 0700)) return errno_failure(errno);
  }
  std::string info = "[Trash Info]\nPath=" + url_encode(key) + "\nDeletionDate=" + deletion_date() + "\n";
  auto reserved = reserve_name(trash, name, info);
  if (!reserved) return reserved.error();
  if (::renameat(folder_fd, name.c_str(), AT_FDCWD, (trash + "/files/" + *reserved).c_str()) != 0) {
    int err = errno;
    ::unlink((trash + "/info/" + *reserved + ".trashinfo").c_str());
    return errno_failure(err);
  }
  return std::nullopt;
}

std::vector<std::string> FreedesktopTrash::existing_trashes() const {
  std::vector<std::string> out;
  if (is_real_dir(home_trash_)) out.push_back(home_trash_);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    auto folder = drives_.folder(letter);
    struct stat st;
    if (!folder || ::stat(folder->c_str(), &st) != 0) continue;
    for (const auto& candidate : volume_trash_candidates(mount_top(*folder, st.st_dev))) {
      if (is_real_dir(candidate) && std::find(out.begin(), out.end(), candidate) == out.end()) {
        out.push_back(candidate);
      }
    }
  }
  return out;
}

Expected<RecycleBinInfo, IoError> FreedesktopTrash::query() {
  RecycleBinInfo info;
  for (const auto& trash : existing_trashes()) {
    auto parts = open_parts(trash);
    if (!parts || !parts->files.valid()) continue;
    info.items += count_entries(parts->files);
    info.size += size_on_disk_below(parts->files);
  }
  return info;
}

std::optional<IoError> FreedesktopTrash::empty() {
  std::vector<TrashParts> trashes;
  bool anything = false;
  for (const auto& trash : existing_trashes()) {
    if (auto parts = open_parts(trash)) {
      anything = anything || count_entries(parts->files) > 0 || count_entries(parts->info) > 0;
      trashes.push_back(std::move(*parts));
    }
  }
  // What the shell answers for a bin that holds nothing.
  if (!anything) return hresult_error(kHresultUnexpected);
  for (auto& parts : trashes) {
    for (Fd* part : {&parts.files, &parts.info}) {
      if (!part->valid()) continue;
      if (auto failure = remove_host_children(std::move(*part)).failure) {
        return hresult_error(failure->code ? 0x80070000u | *failure->code : kHresultFail);
      }
    }
  }
  return std::nullopt;
}

}  // namespace kelpa::platform
