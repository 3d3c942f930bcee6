// One indexer pass over a real folder tree, with a clock that moves only as the pass works and
// sleeps, so budgets, rests and the progress throttle take no real time.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "prescan/prescan_cache.h"
#include "prescan/prescan_indexer.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::FixtureHome;
using testing::MemoryLocalData;
using testing::SteppingClock;

// Calls `hook` when a folder is listed, as a scan or the user would act in the middle of a pass.
class HookedFileSystem final : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // The hook runs before the listing is forwarded, so whatever it changes, such as state or the
  // clock, is in place before any entry of that folder reaches the indexer.
  std::optional<platform::IoError> list_dir(
      std::string_view path, const std::function<void(const platform::DirEntry&)>& visit) const override {
    if (hook) hook(path);
    return real_.list_dir(path, visit);
  }
  // When empty, list_dir only forwards.
  std::function<void(std::string_view)> hook;
};

struct IndexerFixture : FixtureHome {
  IndexerFixture() { clock.wall = static_cast<uint64_t>(std::time(nullptr)) + 5; }
  // The default of 120 s matches the budget the schedule gives on mains or unknown power.
  void pass(uint64_t budget_ms = 120'000) { prescan_pass(indexer, budget_ms); }
  // Looks up the cache under the key win() gives for the relative path. at() throws on a missing
  // entry, so has() is used wherever the entry may be absent.
  const CachedDir& entry(const std::string& relative) { return state->cache.value.at(win(relative)); }
  bool has(const std::string& relative) { return state->cache.value.count(win(relative)) > 0; }

  HookedFileSystem hooked{fs};
  SteppingClock clock;
  MemoryLocalData data;
  // Every listing in a pass goes through the hooked file system.
  platform::Platform platform{.env = env, .fs = hooked, .clock = clock, .local_data = data};
  std::unique_ptr<PrescanState> state = new_prescan_state(true, std::nullopt);
  std::vector<std::string> extra;
  bool watched = true;
  // The lambdas read extra and watched at each call, so a test can change them after construction.
  // The second lambda is the indexer's progress_watched, which the progress test replaces.
  IndexerHost indexer{platform, sink, *state, [this] { return extra; }, [this] { return watched; }};
};

TEST(PrescanIndexer, StoresSizesByDepth) {
  IndexerFixture f;
  f.file("Users/ana/top.txt", 100);
  f.file("Users/ana/a/b/c/zero", 0);
  f.folder("Users/ana/a/b/c/empty");
  f.file("Users/ana/a/b/c/d/e/f/deep", 1000);
  std::string chain = "Users/ana";
  for (int depth = 1; depth <= 21; ++depth) {
    chain += "/z";
    if (depth >= 20) f.file(chain + "/at" + std::to_string(depth), 7);
  }
  for (int i = 0; i < 251; ++i) f.file("Users/ana/many/f" + std::to_string(i), 1);
  f.file("data/x", 50);
  // The error code keeps a failed link creation from throwing.
  std::error_code no_links_here;  // Wine cannot make links; the tree counts the same without one
  std::filesystem::create_directory_symlink(f.host("data"), f.host("Users/ana/link"), no_links_here);
  f.extra = {f.win("data")};

  f.pass();

  const CachedDir& home = f.entry("Users/ana");
  ASSERT_TRUE(home.ch);
  std::vector<std::string> names;
  for (const auto& row : *home.ch) names.push_back(row.n);
  // Rows sort by size, largest first: a 1000, many 251, top.txt 100, z 7.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "many", "top.txt", "z"})) << "largest first, no link";
  // The home total is top.txt 100, zero 0, deep 1000, the 251 one-byte files of many and at20's 7,
  // giving 1358. at21 sits one folder deeper, and the link adds nothing.
  EXPECT_EQ(home.sz, 100u + 251 + 1000 + 7) << "depth 20 counts, depth 21 is not read";
  const CachedDir& c = f.entry("Users/ana/a/b/c");
  ASSERT_TRUE(c.ch);
  ASSERT_EQ(c.ch->size(), 2u) << "the empty folder has no row";
  EXPECT_EQ(c.ch->back().n, "zero");
  EXPECT_EQ(c.ch->back().s, 0u);
  // Counting the home as depth 0, c is at depth 3, d at 4, e at 5 and f at 6. Rows are kept down
  // to depth 3 and entries are stored down to depth 5.
  EXPECT_TRUE(f.has("Users/ana/a/b/c/d"));
  EXPECT_FALSE(f.entry("Users/ana/a/b/c/d").ch) << "no rows below depth 3";
  EXPECT_TRUE(f.has("Users/ana/a/b/c/d/e"));
  EXPECT_FALSE(f.has("Users/ana/a/b/c/d/e/f")) << "depth 6 is measured, not stored";
  EXPECT_FALSE(f.entry("Users/ana/many").ch) << "251 rows are not kept";
  EXPECT_EQ(f.entry("Users/ana/many").sz, 251u);
  EXPECT_EQ(f.entry("data").sz, 50u) << "the extra root after the home";

  // One pass announces active, then inactive, stamps last_run_at with the wall clock and saves the
  // cache once.
  EXPECT_EQ(f.sink.payloads("prescan-active"), (std::vector<Json>{true, false}));
  EXPECT_FALSE(f.state->active);
  EXPECT_EQ(f.state->last_run_at, f.clock.wall);
  EXPECT_EQ(get_prescan_status(*f.state).current_path, "");
  EXPECT_EQ(f.state->indexed_dirs, f.state->cache.value.size());
  EXPECT_EQ(f.data.writes, 1);
}

// Stored, such a name would read as its twin's: nothing is stored under it, and a folder that holds
// one keeps no rows, so the explorer lists it afresh and says what it leaves out. Its bytes count
// in that folder's size, as a live listing counts them.
TEST(PrescanIndexer, AFolderHoldingANameNoTextSpellsKeepsNoRowsButCountsIt) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16; their unpaired surrogates are covered by the hostile-path table";
#endif
  IndexerFixture f;
  f.file("Users/ana/odd/bad\xff.txt", 5);
  f.file("Users/ana/odd/fine.txt", 3);
  f.file("Users/ana/odd/sub\xff/inner/deep.txt", 4);
  f.file("Users/ana/plain/fine.txt", 3);
  f.pass();
  EXPECT_TRUE(f.has("Users/ana/odd"));
  EXPECT_FALSE(f.entry("Users/ana/odd").ch);
  // 5 from the unspellable file, 3 from fine.txt and 4 from inside the unspellable folder make 12,
  // though odd keeps no rows and that inner folder gets no entry.
  EXPECT_EQ(f.entry("Users/ana/odd").sz, 5u + 3 + 4);
  EXPECT_EQ(f.entry("Users/ana").sz, 5u + 3 + 4 + 3);
  EXPECT_FALSE(f.has("Users/ana/odd/sub\xff"));
  EXPECT_FALSE(f.has("Users/ana/odd/sub\xff/inner"));
  ASSERT_TRUE(f.entry("Users/ana/plain").ch);
  EXPECT_EQ(f.entry("Users/ana/plain").ch->size(), 1u);
}

TEST(PrescanIndexer, ReusesFreshEntriesBelowTheRootsOnly) {
  IndexerFixture f;
  f.file("Users/ana/kept/inner/x", 10);
  f.file("Users/ana/y", 5);
  // Both entries carry the current wall time and so count as fresh. The root is read again anyway,
  // while kept is taken from the cache at 12345 without being listed.
  store_cached_dir(*f.state, f.win("Users/ana/kept"), CachedDir{12345, f.clock.wall, 0, std::nullopt});
  store_cached_dir(*f.state, f.win("Users/ana"), CachedDir{1, f.clock.wall, 0, std::nullopt});
  f.pass();
  EXPECT_EQ(f.entry("Users/ana").sz, 12345u + 5) << "the root is read again, its fresh child is not";
  EXPECT_FALSE(f.has("Users/ana/kept/inner"));
}

// A paused pass and a switched-off pass both leave no event, no run time and no entry.
TEST(PrescanIndexer, DoesNothingWhilePausedOrSwitchedOff) {
  IndexerFixture f;
  f.file("Users/ana/y", 5);
  f.state->paused = true;
  f.pass();
  f.state->paused = false;
  ASSERT_TRUE(set_prescan_enabled(f.platform.local_data, *f.state, false));
  f.pass();
  EXPECT_TRUE(f.sink.events.empty());
  EXPECT_EQ(f.state->last_run_at, 0u);
  EXPECT_TRUE(f.state->cache.value.empty());
}

TEST(PrescanIndexer, StopsAtTheNextEntryAndKeepsWhatItFinished) {
  for (const char* stop : {"switched off", "paused", "out of time"}) {
    IndexerFixture f;
    f.file("Users/ana/a/x", 10);
    f.file("Users/ana/b/x", 10);
    // At time 1 the root's old entry is stale, so the pass reads the root again. Finding 999 still
    // there shows that a root the pass did not finish is not stored.
    store_cached_dir(*f.state, f.win("Users/ana"), CachedDir{999, 1, 0, std::nullopt});
    std::string second = f.win("Users/ana/b");
    f.hooked.hook = [&](std::string_view folder) {
      if (folder != second) return;
      if (stop == std::string("switched off")) {
        EXPECT_TRUE(set_prescan_enabled(f.platform.local_data, *f.state, false));
      }
      if (stop == std::string("paused")) f.state->paused = true;
      // 200 s of monotonic time passes the 120 s budget at once.
      if (stop == std::string("out of time")) f.clock.mono += 200'000'000'000;
    };
    f.pass();
    EXPECT_EQ(f.entry("Users/ana").sz, 999u) << stop << ": the root keeps its old entry";
    EXPECT_FALSE(f.has("Users/ana/b")) << stop;
    EXPECT_EQ(f.sink.payloads("prescan-active").back(), false) << stop;
    EXPECT_GT(f.state->last_run_at, 0u) << stop;
  }
}

TEST(PrescanIndexer, RestsAfterEveryStretchOfWork) {
  IndexerFixture f;
  for (int i = 0; i < 40; ++i) f.file("Users/ana/f" + std::to_string(i), 1);
  f.clock.step_ns = 10'000'000;  // each look at the clock stands for 10 ms of work
  f.pass();
  // The rests come in whole multiples of 100 ms.
  EXPECT_GT(f.clock.slept_ms.load(), 0u);
  EXPECT_EQ(f.clock.slept_ms.load() % 100, 0u);
  EXPECT_EQ(f.entry("Users/ana").sz, 40u);
}

TEST(PrescanIndexer, ProgressEveryHalfSecondAndOnlyWhileWatched) {
  IndexerFixture f;
  for (int i = 0; i < 30; ++i) f.file("Users/ana/d" + std::to_string(i) + "/x", 1);
  // With each reading 60 ms after the last, the half-second throttle opens again within a few
  // readings.
  f.clock.step_ns = 60'000'000;
  std::vector<std::string> current;
  f.watched = false;
  f.indexer.progress_watched = [&] {
    current.push_back(f.state->current_path.value);
    return f.watched;
  };
  f.pass();
  EXPECT_TRUE(f.sink.payloads("prescan-progress").empty());
  ASSERT_FALSE(current.empty()) << "a hidden window is asked, and the folder is set all the same";
  EXPECT_EQ(current.front().rfind(f.win("Users/ana/d"), 0), 0u);

  f.watched = true;
  // Clearing the cache makes the second pass measure every folder again instead of reusing the
  // first pass's fresh entries.
  f.state->cache.value.clear();
  f.pass();
  auto progress = f.sink.payloads("prescan-progress");
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front().begin().key(), "path");
  EXPECT_GT(progress.back()["indexed"].get<uint64_t>(), 0u);
}

TEST(PrescanIndexer, TrimsTheOldestEntriesAfterAPass) {
  IndexerFixture f;
  f.file("Users/ana/x", 1);
  // kMaxCacheEntries + 2 old entries get times from 1 upward. With Users/ana added, the cache
  // holds the limit plus three, so trimming the oldest removes exactly old 0, 1 and 2 (times 1, 2
  // and 3).
  for (uint64_t i = 0; i < kMaxCacheEntries + 2; ++i) {
    f.state->cache.value["C:\\old\\" + std::to_string(i)] = CachedDir{1, i + 1, 0, std::nullopt};
  }
  f.pass();
  EXPECT_EQ(f.state->cache.value.size(), kMaxCacheEntries);
  EXPECT_EQ(f.state->indexed_dirs, kMaxCacheEntries);
  for (const char* gone : {"C:\\old\\0", "C:\\old\\1", "C:\\old\\2"}) EXPECT_EQ(f.state->cache.value.count(gone), 0u);
  EXPECT_TRUE(f.has("Users/ana"));
}

TEST(PrescanIndexer, ScheduleFollowsThePowerSource) {
  using platform::PowerSource;
  // Battery gives a 40 s budget and a 40-minute sleep between passes; mains and unknown power both
  // give 120 s and 10 minutes.
  EXPECT_EQ(pass_schedule(PowerSource::Battery).budget_ms, 40'000u);
  EXPECT_EQ(pass_schedule(PowerSource::Battery).sleep_ms, 2'400'000u);
  for (auto source : {PowerSource::Mains, PowerSource::Unknown}) {
    EXPECT_EQ(pass_schedule(source).budget_ms, 120'000u);
    EXPECT_EQ(pass_schedule(source).sleep_ms, 600'000u);
  }
}

}  // namespace
}  // namespace kelpa
