// Removal for good: an entry held through its open parent folder, surveyed and removed through it,
// so a link swapped in on the way changes nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/io_error.h"

namespace kelpa::platform {

// What a removal for good took away, also when it stopped early, and why it stopped.
struct Removal {
  uint64_t bytes = 0;  // size on disk of every file and link removed whose last link went
  std::optional<IoError> failure;
  bool stopped = false;  // ended between two entries at the watch's word: the rest is still there
  // Something stayed because it changed (KeepChanged), with the folders holding it;
  // `changed_bytes` is its size on disk.
  bool changed = false;
  uint64_t changed_bytes = 0;
};

// File systems stamp a change with the system's coarse tick, which may lag a reading of the wall
// clock by up to 15.6 ms on Windows.
inline constexpr uint64_t kStampLagNs = 20'000'000;

// The times of one entry a removal reaches, in nanoseconds since 1970 (0 when not told).
struct EntryTimes {
  bool real_folder = false;
  uint64_t written_ns = 0;
  uint64_t changed_ns = 0;  // when its name, attributes or content last changed
  uint64_t made_ns = 0;
};

// What a removal leaves in place because it changed: an entry written or changed at or after
// `changed_from_ns`, or written at or after `written_from_ns`. A real folder counts as changed only
// when it was made since (another folder than the one that was measured), moved or renamed since
// (its change time alone moved on: what is written inside it moves both its times together, and
// that entry stays itself), or written in since `written_from_ns`. The default leaves nothing.
struct KeepChanged {
  uint64_t changed_from_ns = UINT64_MAX;
  uint64_t written_from_ns = UINT64_MAX;

  bool holds(const EntryTimes& t) const {
    if (t.written_ns >= written_from_ns) return true;
    if (t.real_folder) {
      return t.made_ns >= changed_from_ns || (t.changed_ns >= changed_from_ns && t.changed_ns > t.written_ns);
    }
    return std::max(t.written_ns, t.changed_ns) >= changed_from_ns;
  }
  bool any() const { return changed_from_ns != UINT64_MAX || written_from_ns != UINT64_MAX; }
};

// Told how a removal for good goes while it runs, so a long one can be shown moving. After each
// file or link it removes, the walk asks `due` with the bytes it has removed so far; only when that
// answers true does it spell out the Windows path of what it just removed for `removed`.
class RemovalWatch {
 public:
  virtual ~RemovalWatch() = default;
  virtual bool due(uint64_t bytes) = 0;
  virtual void removed(uint64_t bytes, std::string_view path) = 0;
  // Asked before each entry: once true, the walk ends there and says so (Removal::stopped).
  virtual bool stopped() { return false; }
};

// What lies inside a held real folder, walked through its open folders by each entry's own name,
// never through a link and never into a mount point.
struct TreeSurvey {
  // Size on disk of every file below whose bytes the removal of the whole folder frees: a file with
  // hard links outside the folder frees nothing.
  uint64_t bytes = 0;
  bool flagged = false;  // some entry's path met the flag; the walk then stopped
  bool holds_mount_point = false;
  bool complete = true;  // false when some folder below could not be read: `bytes` is then partial
};

// One entry held by its last name through its parent folder, which stays open while this lives:
// where the entry lies is fixed when it is taken, and every act below goes through that open
// folder and never through a link in the entry's own place, so a folder on the way swapped for a
// link afterwards changes nothing.
class HeldEntry {
 public:
  virtual ~HeldEntry() = default;
  // The Windows path text of where the entry really lies: the open folder's real location (links
  // on the way and short names resolved) joined with the entry's own name; "" when that location
  // lies on no drive.
  virtual const std::string& real_path() const = 0;
  // The entry's own metadata, never through a link; NotFound when it is gone.
  virtual Expected<FileMeta, IoError> metadata() const = 0;
  // Removal for good, the kind looked at again right here. `as_folder`: a real folder with
  // everything inside it, deepest first, links inside removed as links and never entered (the walk
  // holds no handle per level and passes over entries that vanish while it runs), mount points
  // inside never entered and left in place; when a link or file stands there now, that one entry.
  // Otherwise one file or link, and a folder that took its place is refused. `watch`, when given,
  // follows the walk. What `keep` holds stays, judged as each entry is reached: the entry with
  // everything inside it, and every folder on the way to it.
  [[nodiscard]] virtual Removal remove(bool as_folder, RemovalWatch* watch = nullptr, const KeepChanged& keep = {}) = 0;
  // Moves the entry to the Recycle Bin of its volume. Never deletes instead: `bytes`, what the
  // entry holds as surveyed, must fit in that bin (RecycleBin::move_to).
  [[nodiscard]] virtual std::optional<IoError> move_to_recycle_bin(uint64_t bytes) = 0;
  // Size on disk, as TreeSurvey counts it, of what the last successful move took to the Recycle
  // Bin, measured where it arrived: what another removal took meanwhile is not in it. None when
  // the host cannot tell; the survey taken before the move then stands.
  virtual std::optional<uint64_t> moved_size() const { return std::nullopt; }
  // The held real folder walked by handle, so neither its depth nor its paths' length matters;
  // `flag` is asked of every entry's Windows path text below real_path(). A host that does not
  // walk by handle answers not_available, and the caller walks by path.
  virtual Expected<TreeSurvey, IoError> survey(const std::function<bool(std::string_view)>&) const {
    return not_available();
  }
};

class FileRemover {
 public:
  virtual ~FileRemover() = default;
  // Opens the folder that holds `path`, following links on the way (the real location it answers
  // is what the caller judges), and holds the entry by its last name. Fails NotFound when that
  // folder is gone, and for a text that names no one entry (a root, a share, a "..").
  virtual Expected<std::unique_ptr<HeldEntry>, IoError> hold(std::string_view path) = 0;
};

FileRemover& refusing_file_remover();

}  // namespace kelpa::platform
