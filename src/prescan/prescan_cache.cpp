/*
 * Keeps the folder listings the prescan measured in a map shared under PrescanState's locks,
 * answers from it only while an entry is fresh against the folder's modification time and the
 * clock, and writes the map to disk. Saving takes the cache file's lock, reads the stored copy
 * again, merges it with the memory copy, trims the result and writes it, so two writers keep each
 * other's entries. invalidate_prescan_cache removes entries for the given paths and records those
 * paths in dropped, so a later save's merge does not bring them back from the file.
 */
#include "prescan/prescan_cache.h"

#include <algorithm>

#include "base/win_path.h"
#include "prescan/prescan_files.h"
#include "prescan/prescan_indexer.h"
#include "scan/orderings.h"

namespace kelpa {
namespace {

// K is P, lies below P, or is a folder above P.
bool touches(std::string_view key, std::string_view path) {
  // Example: "C:/a/b" lies below "C:/a", but "C:/ab" does not, because the character after the
  // prefix must be a slash.
  auto below = [](std::string_view inner, std::string_view outer) {
    return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
  };
  return key == path || below(key, path) || below(path, key);
}

// An entry of an earlier version knows only the second its measuring began.
uint64_t measuring_began_ns(const CachedDir& entry) { return entry.atn != 0 ? entry.atn : entry.at * kNsPerSecond; }

// Stored entries that touch a dropped path are skipped; a key already in memory is replaced only
// by a stored entry whose measuring began later.
void join_stored(CacheMap& cache, CacheMap stored, const std::vector<std::string>& dropped) {
  for (auto& [key, entry] : stored) {
    // Only the comparison uses the normalized key; the entry is inserted under its stored key.
    const std::string normal = normalize_cache_key(key);
    if (std::any_of(dropped.begin(), dropped.end(), [&](const std::string& path) { return touches(normal, path); })) {
      continue;
    }
    auto [it, added] = cache.try_emplace(key, entry);
    if (!added && measuring_began_ns(entry) > measuring_began_ns(it->second)) it->second = std::move(entry);
  }
}

// Erases the first cache.size() minus kMaxCacheEntries keys, in the order sort_records_ascending
// gives the (key, at) pairs; with kMaxCacheEntries entries or fewer nothing changes.
void trim_oldest(CacheMap& cache) {
  if (cache.size() <= kMaxCacheEntries) return;
  std::vector<std::pair<std::string, uint64_t>> ages;
  ages.reserve(cache.size());
  for (const auto& [key, entry] : cache) ages.emplace_back(key, entry.at);
  sort_records_ascending(ages);
  for (size_t i = 0; i < ages.size() - kMaxCacheEntries; ++i) cache.erase(ages[i].first);
}

}  // namespace

bool load_prescan_config(platform::LocalData& data, SettingsFile& file) {
  bool enabled = true;
  // The setting starts enabled; only text that prescan_enabled_from_text reads replaces it, and
  // the callback tells load whether it did.
  file.load(data, [&enabled](std::string_view bytes) {
    auto read = prescan_enabled_from_text(bytes);
    if (read) enabled = *read;
    return read.has_value();
  });
  return enabled;
}

std::optional<std::string> read_prescan_cache(platform::LocalData& data) {
  return SettingsFile("prescan_cache.json", kMaxCacheFileBytes).read(data);
}

std::unique_ptr<PrescanState> new_prescan_state(bool enabled, const std::optional<std::string>& cache_bytes) {
  auto state = std::make_unique<PrescanState>();
  if (cache_bytes) {
    // Bytes that do not parse leave the cache empty.
    if (auto cache = parse_prescan_cache(*cache_bytes)) state->cache.value = std::move(*cache);
  }
  state->indexed_dirs = state->cache.value.size();
  state->enabled.value = enabled;
  return state;
}

bool is_fresh(const CachedDir& entry, uint64_t folder_mtime_ns, uint64_t now) {
  // A time still to come was never a measurement of this machine's: a forged entry, or one made
  // while the clock ran ahead. Taken as measured now it would stand for good.
  if (entry.at > now) return false;
  const uint64_t measured_ns = measuring_began_ns(entry);
  const uint64_t measured = measured_ns / kNsPerSecond;
  // atn is checked apart from at, since a nanosecond start can lie in the future while its stored
  // second does not.
  if (measured > now) return false;
  // Equal times, or times within one lag, cannot tell which came first: the change may be one the
  // listing did not see.
  if (folder_mtime_ns >= measured_ns || measured_ns - folder_mtime_ns < kStampLagNs) return false;
  // Example: for an entry measured at second 1000, this last test passes while now is below 1000
  // plus kFreshSeconds.
  return now - measured < kFreshSeconds;
}

uint64_t folder_mtime_ns(const platform::FileSystem& fs, std::string_view folder) {
  auto meta = fs.metadata(folder, true);
  // A folder whose metadata cannot be read counts as modified at time 0.
  return meta ? meta->mtime_ns : 0;
}

// Example: "C:\a\b\" becomes "C:/a/b", and a path made only of slashes becomes empty.
std::string normalize_cache_key(std::string_view path) {
  std::string key(path);
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  while (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

bool is_prescan_enabled(PrescanState& state) {
  GuardedLock lock(state.enabled);
  // A poisoned lock reads as disabled.
  return !lock.poisoned() && *lock;
}

void store_cached_dir(PrescanState& state, const std::string& key, CachedDir entry) {
  GuardedLock cache(state.cache);
  if (cache.poisoned()) return;
  // The count changes only when the key is new; replacing an existing entry leaves it unchanged.
  if (cache->insert_or_assign(key, std::move(entry)).second) state.indexed_dirs = cache->size();
}

std::optional<CachedDir> find_cached_dir(PrescanState& state, const std::string& key) {
  GuardedLock cache(state.cache);
  if (cache.poisoned()) return std::nullopt;
  auto it = cache->find(key);
  if (it == cache->end()) return std::nullopt;
  return it->second;
}

void save_prescan_cache(platform::LocalData& local_data, PrescanState& state) {
  if (!state.cache_file.path(local_data)) return;
  // The cache only spares work: one that cannot be locked or written is measured again next time.
  auto held = state.cache_file.lock(local_data);
  if (!held) return;
  std::optional<CacheMap> stored;
  // A file that cannot be read or parsed leaves stored empty, and the memory copy is written as it
  // stands.
  if (auto bytes = state.cache_file.read(local_data)) stored = parse_prescan_cache(*bytes);
  std::string text;
  uint64_t generation = 0;
  {
    GuardedLock cache(state.cache);
    if (cache.poisoned()) return;
    if (stored) join_stored(*cache, std::move(*stored), state.dropped);
    trim_oldest(*cache);
    state.indexed_dirs = cache->size();
    text = prescan_cache_text(*cache);
    // The generation is taken under the same lock as the text, so generation numbers follow the
    // order in which the texts were made.
    generation = ++state.cache_generation;
  }
  (void)state.cache_file.save(local_data, generation, text);
}

void invalidate_prescan_cache(platform::LocalData& local_data, PrescanState* state,
                              const std::vector<std::string>& paths) {
  if (!state || paths.empty()) return;
  std::vector<std::string> cleaned;
  for (const auto& path : paths) cleaned.push_back(normalize_cache_key(path));
  {
    GuardedLock cache(state->cache);
    if (!cache.poisoned()) {
      // Paths are recorded before the save so that its merge skips stored entries under them.
      state->dropped.insert(state->dropped.end(), cleaned.begin(), cleaned.end());
      std::erase_if(*cache, [&](const auto& entry) {
        std::string key = normalize_cache_key(entry.first);
        for (const auto& path : cleaned) {
          if (touches(key, path)) return true;
        }
        return false;
      });
      state->indexed_dirs = cache->size();
    }
  }
  // Called after the block ends, since saving takes state->cache again itself.
  save_prescan_cache(local_data, *state);
}

std::optional<std::vector<PrescanChild>> cached_listing(const platform::Platform& platform, PrescanState* state,
                                                        std::string_view folder) {
  if (!state || !is_prescan_enabled(*state)) return std::nullopt;
  // The modification time and the clock are read before the cache lock is taken.
  uint64_t changed = folder_mtime_ns(platform.fs, folder);
  uint64_t now = platform.clock.wall_seconds();
  GuardedLock cache(state->cache);
  if (cache.poisoned()) return std::nullopt;
  auto it = cache->find(std::string(folder));
  // A missing or stale entry, or one without rows, gives nothing.
  if (it == cache->end() || !is_fresh(it->second, changed, now) || !it->second.ch || it->second.ch->empty()) {
    return std::nullopt;
  }
  std::vector<PrescanChild> rows = *it->second.ch;
  // Each row's path is rebuilt by joining the folder asked for with the row's name.
  for (auto& row : rows) row.path = win_path::join(folder, row.n);
  return rows;
}

void cache_listing(const platform::Platform& platform, PrescanState* state, std::string_view folder,
                   std::vector<PrescanChild> rows, uint64_t started_ns) {
  // Listings of more than kMaxCachedRows rows are not stored.
  if (!state || !is_prescan_enabled(*state) || rows.size() > kMaxCachedRows) return;
  CachedDir entry;
  for (const auto& row : rows) entry.sz += row.s;
  // The start time is kept both in nanoseconds and in seconds; the folder's time is read when this
  // is called and kept in whole seconds.
  entry.atn = started_ns;
  entry.at = started_ns / kNsPerSecond;
  entry.mt = folder_mtime_ns(platform.fs, folder) / kNsPerSecond;
  entry.ch = std::move(rows);
  store_cached_dir(*state, std::string(folder), std::move(entry));
}

PrescanStatus get_prescan_status(PrescanState& state) {
  PrescanStatus status;
  status.enabled = is_prescan_enabled(state);
  status.active = state.active.load();
  status.indexed_dirs = state.indexed_dirs.load();
  status.last_run_at = state.last_run_at.load();
  GuardedLock current(state.current_path);
  if (!current.poisoned()) status.current_path = *current;
  return status;
}

// The setting changes in memory first; if the save fails, its error is returned while memory keeps
// the new value.
Expected<PrescanStatus> set_prescan_enabled(platform::LocalData& local_data, PrescanState& state, bool enabled) {
  uint64_t generation = 0;
  {
    GuardedLock setting(state.enabled);
    if (setting.poisoned()) return Error{kPoisonedLockText};
    *setting = enabled;
    generation = ++state.config_generation;
  }
  if (auto error = state.config_file.save_locked(local_data, generation, prescan_config_text(enabled));
      !error.empty()) {
    return Error{error};
  }
  return get_prescan_status(state);
}

}  // namespace kelpa
