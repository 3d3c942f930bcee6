#include "prescan/prescan_cache.h"

#include "base/win_path.h"
#include "prescan/prescan_files.h"

namespace kelpa {
namespace {

// K is P, lies below P, or is a folder above P.
bool touches(std::string_view key, std::string_view path) {
  auto below = [](std::string_view inner, std::string_view outer) {
    return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
  };
  return key == path || below(key, path) || below(path, key);
}

}  // namespace

bool load_prescan_config(platform::LocalData& data, SettingsFile& file) {
  bool enabled = true;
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
  const uint64_t measured_ns = entry.atn != 0 ? entry.atn : entry.at * kNsPerSecond;
  const uint64_t measured = measured_ns / kNsPerSecond;
  if (measured > now) return false;
  // Equal times, or times within one lag, cannot tell which came first: the change may be one the
  // listing did not see.
  if (folder_mtime_ns >= measured_ns || measured_ns - folder_mtime_ns < kStampLagNs) return false;
  return now - measured < kFreshSeconds;
}

uint64_t folder_mtime_ns(const platform::FileSystem& fs, std::string_view folder) {
  auto meta = fs.metadata(folder, true);
  return meta ? meta->mtime_ns : 0;
}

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
  return !lock.poisoned() && *lock;
}

void store_cached_dir(PrescanState& state, const std::string& key, CachedDir entry) {
  GuardedLock cache(state.cache);
  if (cache.poisoned()) return;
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
  std::string text;
  uint64_t generation = 0;
  {
    GuardedLock cache(state.cache);
    if (cache.poisoned()) return;
    text = prescan_cache_text(*cache);
    generation = ++state.cache_generation;
  }
  // The cache only spares work: one that cannot be written is measured again next time.
  (void)state.cache_file.save_locked(local_data, generation, text);
}

void invalidate_prescan_cache(platform::LocalData& local_data, PrescanState* state,
                              const std::vector<std::string>& paths) {
  if (!state || paths.empty()) return;
  std::vector<std::string> cleaned;
  for (const auto& path : paths) cleaned.push_back(normalize_cache_key(path));
  {
    GuardedLock cache(state->cache);
    if (!cache.poisoned()) {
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
  save_prescan_cache(local_data, *state);
}

std::optional<std::vector<PrescanChild>> cached_listing(const platform::Platform& platform, PrescanState* state,
                                                        std::string_view folder) {
  if (!state || !is_prescan_enabled(*state)) return std::nullopt;
  uint64_t changed = folder_mtime_ns(platform.fs, folder);
  uint64_t now = platform.clock.wall_seconds();
  GuardedLock cache(state->cache);
  if (cache.poisoned()) return std::nullopt;
  auto it = cache->find(std::string(folder));
  if (it == cache->end() || !is_fresh(it->second, changed, now) || !it->second.ch || it->second.ch->empty()) {
    return std::nullopt;
  }
  std::vector<PrescanChild> rows = *it->second.ch;
  for (auto& row : rows) row.path = win_path::join(folder, row.n);
  return rows;
}

void cache_listing(const platform::Platform& platform, PrescanState* state, std::string_view folder,
                   std::vector<PrescanChild> rows, uint64_t started_ns) {
  if (!state || !is_prescan_enabled(*state) || rows.size() > kMaxCachedRows) return;
  CachedDir entry;
  for (const auto& row : rows) entry.sz += row.s;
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
