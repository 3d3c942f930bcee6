// The cache operations over real folders (for their modification times) and settings kept in
// memory: freshness, what a clean drops, what the explorer may read and store, and the setting.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "prescan/prescan_cache.h"
#include "prescan/prescan_files.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::FixtureHome;
using testing::MemoryLocalData;

// These are keys of the in-memory files map that the settings and cache are written to.
constexpr const char* kCacheFile = "/memory/com.kelpa.app/prescan_cache.json";
constexpr const char* kConfigFile = "/memory/com.kelpa.app/prescan_config.json";

struct CacheFixture : FixtureHome {
  // The clock reads 5 seconds ahead of real time. Folders the fixture just wrote are then several
  // seconds older than any stamp from this clock, beyond the lag that is_fresh demands.
  CacheFixture() { clock.wall = static_cast<uint64_t>(std::time(nullptr)) + 5; }
  // Rows f0 to f(count-1) get sizes count down to 1. Their total is count(count+1)/2, e.g. 250
  // rows give 31375, as checked at 484.
  std::vector<PrescanChild> rows(size_t count) {
    std::vector<PrescanChild> out;
    for (size_t i = 0; i < count; ++i) {
      std::string name = "f";
      name += std::to_string(i);
      out.push_back({std::move(name), "", count - i, false});
    }
    return out;
  }
  MemoryLocalData data;
  // The fixture's own, with the settings kept in memory.
  platform::Platform platform{.env = env, .fs = fs, .clock = clock, .local_data = data};
  // The state starts with indexing on and no cache text read.
  std::unique_ptr<PrescanState> state = new_prescan_state(true, std::nullopt);
};

TEST(PrescanCache, Freshness) {
  constexpr uint64_t s = kNsPerSecond;
  struct Case {
    uint64_t at, atn;  // atn 0: an entry an earlier version wrote
    uint64_t folder_mtime_ns, now;
    bool fresh;
  };
  // With a nanosecond stamp atn of 100.5 s, a folder time of 99.4 s is fresh but 99.6 s is not. So
  // the folder must predate the stamp by about a second. With atn 0 the whole second at is used,
  // and 98.9 s passes while 99.5 s fails. A folder time of 0 passes. 86,399 seconds of age is
  // fresh and 86,400 is not. A stamp later than now is never fresh.
  const Case cases[] = {
      {100, 100 * s + s / 2, 99 * s + 4 * s / 10, 200, true},
      {100, 100 * s + s / 2, 100 * s + 7 * s / 10, 200, false},  // changed after the measuring began
      {100, 100 * s + s / 2, 100 * s + s / 2, 200, false},       // at the same instant
      {100, 100 * s + s / 2, 99 * s + 6 * s / 10, 200, false},   // within the stamp's lag before it
      {100, 0, 98 * s + 9 * s / 10, 200, true},
      {100, 0, 99 * s + s / 2, 200, false},
      {100, 0, 100 * s + s / 5, 200, false},  // within the measuring second, which once passed
      {100, 0, 101 * s, 200, false},
      {100, 0, 0, 200, true},                // an unreadable time passes
      {100, 0, 50 * s, 100 + 86'399, true},  // a second short of a day
      {100, 0, 50 * s, 100 + 86'400, false},
      {100, 100 * s, 50 * s, 100 + 86'400, false},
      {500, 0, 50 * s, 100, false},  // measured "in the future": never fresh
      {100, 500 * s, 50 * s, 100, false},
      {100, 0, 50 * s, 100, true},      // measured this very second
      {1'700'000'000, 0, 0, 0, false},  // a clock that reads 1970 makes every entry one from the future
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_fresh(CachedDir{1, c.at, 0, {}, c.atn}, c.folder_mtime_ns, c.now), c.fresh)
        << c.at << " " << c.atn << " " << c.folder_mtime_ns << " " << c.now;
  }
}

TEST(PrescanCache, NormalizedKeys) {
  // Backslashes become slashes and a trailing separator is dropped, so "C:\" shrinks to "C:".
  // Doubled slashes and letter case stay, as 448 shows.
  EXPECT_EQ(normalize_cache_key("C:\\Users\\"), "C:/Users");
  EXPECT_EQ(normalize_cache_key("C:\\"), "C:");
  EXPECT_EQ(normalize_cache_key("C:/Users//Me\\x"), "C:/Users//Me/x");
}

TEST(PrescanCache, ACleanDropsWhatCountedItsPaths) {
  CacheFixture f;
  for (const char* key : {"C:\\Users\\me\\proj", "C:/Users/me/proj/node_modules", "C:\\Users\\me", "C:\\",
                          "C:\\Users\\me\\project2", "c:\\users\\me\\proj"}) {
    store_cached_dir(*f.state, key, CachedDir{1, 1, 1, {}});
  }
  // The writes counter of the in-memory data shows an empty list leads to no save at all.
  invalidate_prescan_cache(f.platform.local_data, f.state.get(), {});
  EXPECT_EQ(f.data.writes, 0) << "an empty list changes and writes nothing";

  // Dropped here: proj itself, node_modules under it in slash form, and its ancestors C:\Users\me
  // and C:\, whose totals counted it. Kept: project2, which shares only a text prefix, and the
  // lowercase key, since matching is case-sensitive.
  invalidate_prescan_cache(f.platform.local_data, f.state.get(), {"C:\\Users\\me\\proj\\"});
  std::vector<std::string> left;
  for (const auto& [key, entry] : f.state->cache.value) left.push_back(key);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"C:\\Users\\me\\project2", "c:\\users\\me\\proj"}));
  // indexed_dirs follows the drop, and the saved file holds the same two entries.
  EXPECT_EQ(f.state->indexed_dirs, 2u);
  auto saved = parse_prescan_cache(f.data.files.at(kCacheFile));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->size(), 2u);
}

TEST(PrescanCache, ExplorerReadsAndStoresOnlyWhatTheRulesAllow) {
  CacheFixture f;
  // Gives box a real folder on disk, so it has a modification time to judge freshness by.
  f.file("Users/ana/box/a", 10);
  std::string box = f.win("Users/ana/box");
  PrescanState* state = f.state.get();

  cache_listing(f.platform, state, box, f.rows(251), f.clock.wall_ns());
  // 250 rows is the most a listing may have. A longer one is not stored at all.
  EXPECT_FALSE(cached_listing(f.platform, state, box)) << "251 rows are never stored";
  cache_listing(f.platform, state, box, f.rows(250), f.clock.wall_ns());
  auto rows = cached_listing(f.platform, state, box);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 250u);
  EXPECT_EQ(rows->front().path, box + "\\f0") << "the path is rebuilt from the folder and the name";
  // The stored size is the sum of the row sizes, 250·251/2.
  EXPECT_EQ(state->cache.value.at(box).sz, 250u * 251 / 2);
  cache_listing(f.platform, state, box, f.rows(251), f.clock.wall_ns());
  // The 251-row listing is refused, so the earlier 250-row entry stays in place.
  EXPECT_EQ(cached_listing(f.platform, state, box)->size(), 250u) << "a fuller listing leaves the older entry";

  EXPECT_FALSE(cached_listing(f.platform, state, f.win("Users/ana/BOX"))) << "keys are exact";
  // Empties the stored rows in place, leaving the entry itself.
  state->cache.value.at(box).ch->clear();
  EXPECT_FALSE(cached_listing(f.platform, state, box)) << "an entry without rows lists nothing";

  cache_listing(f.platform, state, box, f.rows(3), f.clock.wall_ns());
  // Only atn is moved back a full day, which is enough to make the entry stale, so age is judged
  // from that stamp when one is present.
  state->cache.value.at(box).atn -= 86'400 * kNsPerSecond;
  EXPECT_FALSE(cached_listing(f.platform, state, box)) << "a day old";

  cache_listing(f.platform, state, box, f.rows(3), f.clock.wall_ns());
  ASSERT_TRUE(set_prescan_enabled(f.platform.local_data, *state, false));
  // With indexing off, a stored entry is not read and a new listing is not stored.
  EXPECT_FALSE(cached_listing(f.platform, state, box)) << "indexing off: the cache is not read";
  cache_listing(f.platform, state, f.win("Users/ana"), f.rows(3), f.clock.wall_ns());
  EXPECT_EQ(state->cache.value.count(f.win("Users/ana")), 0u) << "nor written";
  // A null state yields no listing, with nothing to look up.
  EXPECT_FALSE(cached_listing(f.platform, nullptr, box)) << "no cache at all";
}

TEST(PrescanCache, SwitchingIndexingOffKeepsTheCacheAndWritesTheSetting) {
  CacheFixture f;
  store_cached_dir(*f.state, "C:\\x", CachedDir{1, 1, 1, {}});
  auto status = set_prescan_enabled(f.platform.local_data, *f.state, false);
  ASSERT_TRUE(status);
  // The status serializes with indexedDirs still 1, since turning indexing off leaves the entries.
  EXPECT_EQ(Json(*status).dump(), R"({"enabled":false,"active":false,"indexedDirs":1,"lastRunAt":0,"currentPath":""})");
  // The setting is saved as JSON indented by two spaces, with no trailing newline.
  EXPECT_EQ(f.data.files.at(kConfigFile), "{\n  \"prescanEnabled\": false\n}");
  EXPECT_EQ(f.state->cache.value.size(), 1u);

  f.data.refuse_writes = true;
  auto refused = set_prescan_enabled(f.platform.local_data, *f.state, true);
  ASSERT_FALSE(refused);
  // The refused write is reported with the OS-style text that the in-memory data gives for refused
  // writes. The in-memory setting has already changed, as 517 checks.
  EXPECT_EQ(refused.error().text, "Access is denied. (os error 5)");
  EXPECT_TRUE(is_prescan_enabled(*f.state)) << "the new value is in force all the same";
}

TEST(PrescanCache, APoisonedLockAnswersDefaultsAndChangesNothing) {
  CacheFixture f;
  store_cached_dir(*f.state, "C:\\x", CachedDir{1, 1, 1, {}});
  auto poison = [](auto& guarded) {
    try {
      // Throwing while the lock is held leaves the guarded value poisoned.
      GuardedLock lock(guarded);
      throw std::runtime_error("a failing holder");
    } catch (const std::runtime_error&) {
    }
  };
  poison(f.state->enabled);
  poison(f.state->cache);
  // A poisoned setting reads as off, not as the value stored before.
  EXPECT_FALSE(is_prescan_enabled(*f.state));
  auto refused = set_prescan_enabled(f.platform.local_data, *f.state, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, "poisoned lock: another task failed inside");
  store_cached_dir(*f.state, "C:\\y", CachedDir{1, 1, 1, {}});
  invalidate_prescan_cache(f.platform.local_data, f.state.get(), {"C:\\x"});
  // Neither the store of C:\y nor the clean of C:\x took effect, so C:\x alone remains.
  EXPECT_EQ(f.state->cache.value.size(), 1u);
  EXPECT_EQ(f.data.writes, 0) << "nothing saved from a poisoned cache";
}

TEST(PrescanCache, StartsFromTheFileOrEmpty) {
  auto state = new_prescan_state(false, R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3},"C:\\b":{"sz":1,"at":2,"mt":3}}})");
  EXPECT_EQ(state->indexed_dirs, 2u);
  EXPECT_FALSE(is_prescan_enabled(*state));
  // The entry lacks "mt", which rejects the whole text, so the state starts empty rather than with
  // a partial cache.
  auto broken = new_prescan_state(true, R"({"dirs":{"C:\\a":{"sz":1,"at":2}}})");
  EXPECT_EQ(broken->indexed_dirs, 0u);
  EXPECT_TRUE(broken->cache.value.empty());
}

TEST(PrescanCache, TheSettingFromItsFileWithADamagedOneKeptAside) {
  struct Case {
    std::optional<std::string> text;  // nullopt: no file
    bool enabled;
    bool kept;
  };
  const Case cases[] = {
      {std::nullopt, true, false},
      {R"({"prescanEnabled": false})", false, false},
      {"{}", true, false},
      {R"({"prescanEnabled": false, "prescanEnabled": false})", true, true},
      {R"({"prescanEnabled": "off"})", true, true},
      {"", true, true},
  };
  for (const auto& c : cases) {
    CacheFixture f;
    if (c.text) f.data.files[kConfigFile] = *c.text;
    EXPECT_EQ(load_prescan_config(f.data, f.state->config_file), c.enabled) << c.text.value_or("(none)");
    std::string kept = std::string(kConfigFile) + ".unreadable";
    // Only a damaged setting is kept as path + ".unreadable", with its text unchanged. An empty or
    // absent kept_copy means nothing was kept.
    EXPECT_EQ(f.state->config_file.kept_copy(), c.kept ? kept : "") << c.text.value_or("(none)");
    if (c.kept) {
      EXPECT_EQ(f.data.files.at(kept), *c.text);
    }
    // The cache holds no choice of the user's: a damaged one is rebuilt, never kept.
    EXPECT_EQ(f.state->cache_file.kept_copy(), "");
  }
}

TEST(PrescanCache, AFailedSaveKeepsTheLastGoodFile) {
  CacheFixture f;
  store_cached_dir(*f.state, "C:\\a", CachedDir{1, 1, 1, {}});
  save_prescan_cache(f.platform.local_data, *f.state);
  std::string good = f.data.files.at(kCacheFile);
  store_cached_dir(*f.state, "C:\\b", CachedDir{1, 1, 1, {}});
  f.data.refuse_writes = true;
  // The refused save leaves the last good file unchanged, not half-written. The next allowed save
  // writes both entries.
  save_prescan_cache(f.platform.local_data, *f.state);
  EXPECT_EQ(f.data.files.at(kCacheFile), good);
  f.data.refuse_writes = false;
  save_prescan_cache(f.platform.local_data, *f.state);
  EXPECT_EQ(parse_prescan_cache(f.data.files.at(kCacheFile))->size(), 2u);
}

// Two processes on one data folder, each saving its own entries: neither save loses what the other
// stored, the later measuring of a folder stands, and what one process's clean dropped stays out
// of every save of that process, however the other measured it before.
TEST(PrescanCache, TwoProcessesSavingKeepEachOthersEntriesButNotWhatACleanDropped) {
  CacheFixture f;
  auto other = new_prescan_state(true, std::nullopt);
  store_cached_dir(*f.state, "C:\\mine", CachedDir{1, 1, 1, {}, 10});
  store_cached_dir(*f.state, "C:\\both", CachedDir{2, 1, 1, {}, 20});
  store_cached_dir(*other, "C:\\theirs", CachedDir{3, 1, 1, {}, 10});
  // The later stamp, 30 over 20, decides which measuring of C:\both stands, whichever process
  // saves last.
  store_cached_dir(*other, "C:\\both", CachedDir{4, 1, 1, {}, 30});
  store_cached_dir(*other, "C:\\proj\\node_modules", CachedDir{5, 1, 1, {}, 10});
  // Each save merges with the file, so after three saves the file holds all four keys. f's
  // indexed_dirs also counts the entries the other process stored.
  save_prescan_cache(f.platform.local_data, *f.state);
  save_prescan_cache(f.platform.local_data, *other);
  save_prescan_cache(f.platform.local_data, *f.state);
  auto saved = parse_prescan_cache(f.data.files.at(kCacheFile));
  ASSERT_TRUE(saved);
  std::map<std::string, uint64_t> sizes;
  for (const auto& [key, entry] : *saved) sizes[key] = entry.sz;
  EXPECT_EQ(sizes, (std::map<std::string, uint64_t>{
                       {"C:\\both", 4}, {"C:\\mine", 1}, {"C:\\proj\\node_modules", 5}, {"C:\\theirs", 3}}));
  EXPECT_EQ(f.state->indexed_dirs, 4u);

  // The clean drops C:\proj\node_modules. A save of other then still writes that entry, yet f's
  // next save must leave it out, giving 3 entries.
  invalidate_prescan_cache(f.platform.local_data, f.state.get(), {"C:\\proj"});
  save_prescan_cache(f.platform.local_data, *other);
  save_prescan_cache(f.platform.local_data, *f.state);
  saved = parse_prescan_cache(f.data.files.at(kCacheFile));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->count("C:\\proj\\node_modules"), 0u);
  EXPECT_EQ(saved->size(), 3u);
}

}  // namespace
}  // namespace kelpa
