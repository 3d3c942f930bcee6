// Removal of host files without ever following a link: every act goes through an open folder by
// an entry's own name (openat/unlinkat/renameat with O_NOFOLLOW), so a link met anywhere is
// removed as the link and never entered. A folder walk keeps one descriptor open, not one per
// level: it climbs back through ".." and checks that it came back to the folder it left.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_remover.h"
#include "platform/io_error.h"
#include "platform/own_changes.h"

namespace kelpa::platform {

IoError io_error_from_errno(int err);

// What the size rule counts for one file or link: its blocks, never more than its length.
uint64_t allocated_size(const struct stat& st);

// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// The folder that holds a host path, opened for its place only (O_PATH; links on the way are
// followed, so callers judge where it really lies), and the entry's own name.
struct ParentAndName {
  Fd folder;
  std::string name;
};
// EINVAL for a path that names no one entry ("", ".", "..", a root).
Expected<ParentAndName, IoError> open_parent(const std::string& host_path);

// Where an open file or folder really lies now, as the kernel names it; "" when it has been
// removed.
std::string real_host_path(int fd);

// The entry `name` of an open folder for good, as HeldEntry::remove says. The entry itself missing
// is a failure; entries inside a folder that vanish while the walk runs are passed over. `watch`
// hears of the entries inside as Windows paths below `windows_path`, the entry's own. What `keep`
// holds stays, as HeldEntry::remove says, judged without the changes `own` tells were Kelpa's,
// and what the removal changes itself in what stays is told to `own`.
Removal remove_host_entry_at(int folder_fd, const std::string& name, bool as_folder, RemovalWatch* watch = nullptr,
                             std::string_view windows_path = {}, const KeepChanged& keep = {},
                             OwnChanges* own = nullptr);
// Everything inside an open folder, the folder itself kept.
Removal remove_host_children(Fd folder);

// How a survey counts a file with several names: as a removal frees it, with its last name inside
// the folder; or as what stays in place holds it, once, wherever its other names lie.
enum class HardLinks { FreedWithLast, HeldOnce };

// Everything below an open real folder measured as TreeSurvey says, one descriptor open at a time
// like the removal walk; `path` is the folder's Windows path text, which each entry's name joins
// with '\\' for the flag.
TreeSurvey survey_host_tree(Fd folder, std::string path, const std::function<bool(std::string_view)>& flag,
                            HardLinks counted = HardLinks::FreedWithLast);

}  // namespace kelpa::platform
