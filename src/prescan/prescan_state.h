// The folder-size cache and the indexer's shared state: the folders measured so far with their
// rows, the user's on/off setting and what the running pass is doing. Created once at start-up and
// kept until exit; the scan and the cleaner touch only `paused`.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json_fwd.h"
#include "settings/settings_file.h"

namespace kelpa {

// Rows kept for one folder at most; a fuller folder is cached by its size alone, or not at all.
inline constexpr size_t kMaxCachedRows = 250;
// A cache file larger than this is not read: no cache this program writes comes near it.
inline constexpr size_t kMaxCacheFileBytes = 256u << 20;
// The on/off setting's file is a few bytes; anything near this bound is not one this program wrote.
inline constexpr size_t kMaxPrescanConfigBytes = 64u << 10;

// One row of a cached folder: a file or a subfolder with its size. `path` is never written to the
// file; a listing read back rebuilds it from the folder and the name.
struct PrescanChild {
  std::string n;
  std::string path;
  uint64_t s = 0;
  bool d = false;
  bool operator==(const PrescanChild&) const = default;
};

// One folder's entry: its size, when it was measured, its own modification time then, its rows,
// and when the measuring began in nanoseconds (0 in an entry an earlier version wrote, which knew
// only `at`).
struct CachedDir {
  uint64_t sz = 0;
  uint64_t at = 0;
  uint64_t mt = 0;
  std::optional<std::vector<PrescanChild>> ch;
  uint64_t atn = 0;
  bool operator==(const CachedDir&) const = default;
};

// Keyed by the folder's path text exactly as walked or asked for: case and separators count.
using CacheMap = std::unordered_map<std::string, CachedDir>;

// One value behind its own lock. A holder that leaves by an exception poisons it for good; later
// users then answer their defaults and change nothing.
template <class T>
struct Guarded {
  std::mutex mutex;
  bool poisoned = false;
  T value{};
};

template <class T>
class GuardedLock {
 public:
  explicit GuardedLock(Guarded<T>& guarded)
      : guarded_(guarded), lock_(guarded.mutex), exceptions_(std::uncaught_exceptions()) {}
  ~GuardedLock() {
    if (std::uncaught_exceptions() > exceptions_) guarded_.poisoned = true;
  }
  GuardedLock(const GuardedLock&) = delete;
  GuardedLock& operator=(const GuardedLock&) = delete;
  bool poisoned() const { return guarded_.poisoned; }
  T& operator*() { return guarded_.value; }
  T* operator->() { return &guarded_.value; }

 private:
  Guarded<T>& guarded_;
  std::lock_guard<std::mutex> lock_;
  int exceptions_;
};

struct PrescanState {
  Guarded<std::string> current_path;  // the folder the indexer stored last; "" between passes
  Guarded<CacheMap> cache;
  std::atomic<uint64_t> indexed_dirs{0};  // the number of entries in `cache`
  std::atomic<uint64_t> last_run_at{0};   // when the last pass of this process ended
  Guarded<bool> enabled;
  std::atomic<bool> active{false};  // a pass runs
  std::atomic<bool> paused{false};  // a scan or a clean runs
  // Snapshots of the cache are numbered under its lock, so of two racing saves the newer one wins.
  uint64_t cache_generation = 0;
  // The paths this process's cleans dropped from the cache (normalised keys), under its lock: what
  // another process stored for them, or for a folder around or below them, never comes back in a
  // save of this one.
  std::vector<std::string> dropped;
  uint64_t config_generation = 0;  // under `enabled`'s lock
  SettingsFile config_file{"prescan_config.json", kMaxPrescanConfigBytes};
  SettingsFile cache_file{"prescan_cache.json", kMaxCacheFileBytes};
};

// The answer of get_prescan_status and set_prescan_enabled.
struct PrescanStatus {
  bool enabled = false;
  bool active = false;
  uint64_t indexed_dirs = 0;
  uint64_t last_run_at = 0;
  std::string current_path;
};
void to_json(Json& j, const PrescanStatus& v);

}  // namespace kelpa
