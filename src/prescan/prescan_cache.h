// The operations on the folder-size cache: building the state from its files, the freshness rule,
// storing and reading entries, dropping what a clean touched, saving, and the two commands. All of
// it runs on the caller's thread; each lock is held for one lookup, insertion or sweep, never
// across a file write or an event, and never two at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "platform/platform.h"
#include "prescan/prescan_state.h"

namespace kelpa {

inline constexpr uint64_t kFreshSeconds = 86'400;
inline constexpr uint64_t kNsPerSecond = 1'000'000'000;
// A file system stamps a change from a clock that may lag the one the measuring time is read from
// by a scheduler tick (milliseconds): a folder stamped less than this before its measuring began
// may have changed after it began.
inline constexpr uint64_t kStampLagNs = kNsPerSecond;

// The setting of "prescan_config.json" (the state's config_file); true on every failure, a
// damaged file kept aside first (SettingsFile::load).
bool load_prescan_config(platform::LocalData& data, SettingsFile& file);
// The bytes of "prescan_cache.json"; nullopt when its path or the file cannot be read.
std::optional<std::string> read_prescan_cache(platform::LocalData& data);
// Bytes that do not read as a whole cache give an empty one, rebuilt by the next passes.
std::unique_ptr<PrescanState> new_prescan_state(bool enabled, const std::optional<std::string>& cache_bytes);

// Measured more than kStampLagNs after the folder's last change, compared in nanoseconds (the
// folder's time at its file system's precision), and less than a day ago; never measured at a
// time still to come. An entry of an earlier version knows its measuring time in whole seconds
// only, taken as the start of that second.
//   atn 100.5 s, folder changed at 99.4 s / 99.6 s / 100.7 s  => true / false / false
//   at 100 (no atn), folder changed at 98.9 s / 99.5 s / 100.2 s => true / false / false
//   at 100, now 100 + 86'399 / 100 + 86'400                  => true / false
//   at 500, now 100                                          => false
bool is_fresh(const CachedDir& entry, uint64_t folder_mtime_ns, uint64_t now);
// The folder's last modification in nanoseconds since 1970, links followed; 0 when it cannot be read.
uint64_t folder_mtime_ns(const platform::FileSystem& fs, std::string_view folder);

// '\' turned into '/', then trailing '/' removed; case kept.
//   normalize_cache_key("C:\\Users\\") => "C:/Users"
//   normalize_cache_key("C:\\")        => "C:"
std::string normalize_cache_key(std::string_view path);

// false also when the setting's lock is poisoned.
bool is_prescan_enabled(PrescanState& state);
void store_cached_dir(PrescanState& state, const std::string& key, CachedDir entry);
// The entry under exactly that key, or nullopt (also when the lock is poisoned).
std::optional<CachedDir> find_cached_dir(PrescanState& state, const std::string& key);
// Writes the whole cache, under the file's lock ("prescan_cache.json.lock") that every Kelpa process
// honours, joined with what another process stored there since: of a folder both measured, the later
// measuring stands; one a clean of this process dropped (or a folder around or below it) stays out.
// Then the oldest entries beyond kMaxCacheEntries go. A failure (or a poisoned lock) writes nothing
// and is not reported.
void save_prescan_cache(platform::LocalData& local_data, PrescanState& state);
// Removes the entries equal to, below or above every given path (the sizes that counted them),
// then saves. Nothing at all for an empty list or without a state.
//   cleaning C:\me\proj drops C:/me/proj/x, C:\me and C:\, keeps C:\me\project2 and c:\me\proj
void invalidate_prescan_cache(platform::LocalData& local_data, PrescanState* state,
                              const std::vector<std::string>& paths);

// The explorer's side: a fresh entry's rows with their paths rebuilt (only while indexing is on),
// and a live listing begun at `started_ns` (wall time) stored (only while indexing is on, and with
// at most kMaxCachedRows rows).
std::optional<std::vector<PrescanChild>> cached_listing(const platform::Platform& platform, PrescanState* state,
                                                        std::string_view folder);
void cache_listing(const platform::Platform& platform, PrescanState* state, std::string_view folder,
                   std::vector<PrescanChild> rows, uint64_t started_ns);

PrescanStatus get_prescan_status(PrescanState& state);
// The new setting is in force from here on even when its file cannot be written; that failure is
// answered as the system's text.
Expected<PrescanStatus> set_prescan_enabled(platform::LocalData& local_data, PrescanState& state, bool enabled);

}  // namespace kelpa
