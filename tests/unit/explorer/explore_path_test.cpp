// A live listing that is cut short: by the 60 s time-out (the walk is stopped, not left running
// beside the next) or by cancel_scan (answered, never cached, since its sizes may be partial). One
// folder's listing blocks until the test lets it go, and the clock moves only when the test
// moves it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <future>
#include <mutex>

#include <nlohmann/json.hpp>

#include "explorer/explore_path.h"
#include "prescan/prescan_cache.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

class BlockingFileSystem final : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::optional<platform::IoError> list_dir(
      std::string_view path, const std::function<void(const platform::DirEntry&)>& visit) const override {
    std::unique_lock lock(mutex);
    ++listed[std::string(path)];
    if (path == blocked) {
      waiting = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
    lock.unlock();
    return real_.list_dir(path, visit);
  }
  void wait_until_blocked() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return waiting; });
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  int times_listed(const std::string& path) {
    std::lock_guard lock(mutex);
    return listed[path];
  }

  std::string blocked;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  mutable bool waiting = false;
  bool released = false;
  mutable std::map<std::string, int> listed;
};

struct Explorer : testing::FixtureHome {
  Explorer() {
    env.set("SystemDrive", "C:");
    clock.wall = static_cast<uint64_t>(std::time(nullptr)) + 5;
    file("Users/ana/box/a.txt", 10);
    file("Users/ana/box/sub/b.txt", 20);
    blocking.blocked = box;
  }
  std::future<Expected<ExploreResult>> start() {
    return std::async(std::launch::async, [this] { return explore_path(host, box); });
  }
  std::string box = win("Users/ana/box");
  BlockingFileSystem blocking{fs};
  platform::Platform platform{.env = env, .fs = blocking, .clock = clock};
  ScanControl control;
  std::unique_ptr<PrescanState> cache = new_prescan_state(true, std::nullopt);
  // Last: a listing's thread, one nobody waits for included, ends before what it uses.
  OwnedThreads listings;
  ExploreHost host{platform, sink, control, listings, cache.get()};
};

TEST(ExplorePath, ATimedOutWalkIsStoppedAndNothingIsCached) {
  Explorer e;
  auto answer = e.start();
  e.blocking.wait_until_blocked();
  // The walk may block before the listing has read its deadline off the clock: moved on only once,
  // the clock could leave the deadline ahead of it for good. It moves on until the listing answers.
  while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    e.clock.mono += (kExploreTimeoutMs + 1) * 1'000'000;
  }
  auto timed_out = answer.get();
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error().text, kExploreTimeoutText);

  e.blocking.release();
  auto again = explore_path(e.host, e.box);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->from_cache);
  ASSERT_EQ(again->entries.size(), 2u);
  EXPECT_EQ(again->entries[0].name, "sub");
  EXPECT_EQ(e.blocking.times_listed(e.box + "\\sub"), 1) << "the walk nobody waits for went no deeper";
  EXPECT_TRUE(explore_path(e.host, e.box)->from_cache) << "the whole listing was stored";
}

TEST(ExplorePath, ACancelledListingIsAnsweredButNeverCached) {
  Explorer e;
  e.blocking.blocked = e.box + "\\sub";
  auto answer = e.start();
  e.blocking.wait_until_blocked();
  e.control.cancel();
  e.blocking.release();
  auto cut = answer.get();
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->entries.size(), 2u) << "answered with what it has";
  EXPECT_EQ(e.cache->cache.value.count(e.box), 0u);
  EXPECT_FALSE(explore_path(e.host, e.box)->from_cache) << "the next listing has a cancel of its own";
  EXPECT_TRUE(explore_path(e.host, e.box)->from_cache) << "and, whole, is stored";
}

// A child that no path text names exactly is no row: the answer says it left one out, and such a
// listing is read afresh each time, so it always says so. A name deeper inside a row is counted in
// that row and left out of nothing.
TEST(ExplorePath, AListingThatLeavesOutANameSaysSoAndIsNeverCached) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16; their unpaired surrogates are covered by the hostile-path table";
#endif
  Explorer e;
  e.blocking.blocked.clear();
  e.file("Users/ana/box/odd\xff.txt", 5);
  e.file("Users/ana/box/sub/deeper/x\xff.txt", 7);

  for (bool again : {false, true}) {
    auto listed = explore_path(e.host, e.box);
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->from_cache) << again;
    ASSERT_EQ(listed->entries.size(), 2u);
    EXPECT_EQ(listed->entries[0].name, "sub");
    EXPECT_EQ(listed->entries[1].name, "a.txt");
    EXPECT_EQ(Json(*listed)["unshownNames"], true);
  }
  EXPECT_EQ(e.cache->cache.value.count(e.box), 0u);

  auto sub = explore_path(e.host, e.box + "\\sub");
  ASSERT_TRUE(sub);
  ASSERT_EQ(sub->entries.size(), 2u);
  EXPECT_EQ(sub->entries[0].name, "b.txt");
  EXPECT_EQ(sub->entries[1].name, "deeper");
  EXPECT_EQ(sub->entries[1].size, 7u);
  EXPECT_FALSE(Json(*sub).contains("unshownNames"));
  EXPECT_TRUE(explore_path(e.host, e.box + "\\sub")->from_cache);
}

}  // namespace
}  // namespace kelpa
