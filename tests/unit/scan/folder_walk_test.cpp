#ifndef _WIN32
#include "scan/folder_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "scan/shared_walks.h"
#include "scan/walk_fixture.h"
#include "support/file_times.h"

namespace kelpa {
namespace {

using testing::RecordingSink;

class FolderWalk : public ::testing::Test, protected testing::WalkFixture {
 protected:
  // About a hundred folders up to 20 levels deep with links, skip names and refused folders among them.
  void build_tree() {
    std::mt19937 random(7);
    std::vector<std::string> folders{"tree"};
    for (int i = 1; i < 150; ++i) {
      const std::string& parent = folders[random() % folders.size()];
      // Skip names must be exact; the others get a number to stay apart.
      const std::string names[] = {".git", "node_modules", "d" + std::to_string(i), "Node_Modules" + std::to_string(i),
                                   "locked" + std::to_string(i)};
      const std::string& name = names[random() % 5];
      std::string path = parent + "/" + name;
      if (std::filesystem::exists(dir.path() / path)) continue;
      folder(path);
      folders.push_back(path);
      if (name.rfind("locked", 0) == 0) fs.unreadable.insert(on_t(path));
    }
    std::string chain = "tree/deep";
    for (int level = 1; level <= 20; ++level) {
      chain += "/l" + std::to_string(level);
      file(chain + "/f", 100 + level);
    }
    for (int i = 0; i < 600; ++i) {
      file(folders[random() % folders.size()] + "/f" + std::to_string(i), random() % 20'000);
    }
    for (int i = 0; i < 20; ++i) {
      link(folders[random() % folders.size()], folders[random() % folders.size()] + "/link" + std::to_string(i));
    }
  }
};

TEST_F(FolderWalk, ParallelAndOneThreadWalksAgree) {
  build_tree();
  ASSERT_FALSE(fs.unreadable.empty());
  std::map<bool, uint64_t> bytes_by_skip;
  for (bool skip : {false, true}) {
    RecordingSink one_sink;
    ProgressContext one_context(one_sink, clock, cancel, "scan-progress");
    auto one = walk_folder(platform, on_t("tree"), 0, {&one_context, skip, 1});
    EXPECT_GT(one.files, 100u);
    EXPECT_EQ(one_context.bytes_total(), one.bytes);
    bytes_by_skip[skip] = one.bytes;
    for (int run = 0; run < 10; ++run) {
      RecordingSink sink;
      ProgressContext parallel_context(sink, clock, cancel, "scan-progress");
      auto parallel = walk_folder(platform, on_t("tree"), 0, {&parallel_context, skip, 8});
      EXPECT_EQ(parallel.bytes, one.bytes) << "skip " << skip;
      EXPECT_EQ(parallel.files, one.files) << "skip " << skip;
      EXPECT_EQ(parallel_context.bytes_total(), one.bytes);
      EXPECT_EQ(walk_folder(platform, on_t("tree"), 0, {nullptr, skip, 8}).bytes, one.bytes);
    }
  }
  EXPECT_LT(bytes_by_skip[true], bytes_by_skip[false]);
}

TEST_F(FolderWalk, SeveralFoldersInOnePassEachGetTheirOwnWalk) {
  build_tree();
  std::vector<std::string> folders{on_t("tree"), on_t("missing")};
  host_fs.list_dir(on_t("tree"), [&](const platform::DirEntry& entry) {
    if (entry.is_directory()) folders.push_back(on_t("tree/" + entry.name));
  });
  ASSERT_GT(folders.size(), 4u);
  // Nested starting folders are each counted whole.
  auto together = walk_folders(platform, folders, 0, {&context, true, 8});
  ASSERT_EQ(together.size(), folders.size());
  uint64_t sum = 0;
  for (size_t i = 0; i < folders.size(); ++i) {
    auto alone = walk_folder(platform, folders[i], 0, {nullptr, true, 1});
    EXPECT_EQ(together[i].bytes, alone.bytes) << folders[i];
    EXPECT_EQ(together[i].files, alone.files) << folders[i];
    sum += alone.bytes;
  }
  EXPECT_EQ(context.bytes_total(), sum);
  EXPECT_TRUE(walk_folders(platform, {}, 0, {}).empty());
}

// Walks running at once draw their helpers from one budget: each still gets its full answer, a
// walk that finds the budget spent lists alone, helpers that leave while hashing overdraws it leave
// their folders to the others, and every helper is given back when its walk ends.
TEST_F(FolderWalk, WalksSharingOneHelperBudgetAgreeAndGiveItBack) {
  build_tree();
  auto one = walk_folder(platform, on_t("tree"), 0, {nullptr, false, 1});
  struct Case {
    unsigned budget;
    bool overdrawn_meanwhile;
  };
  for (auto [budget, overdrawn_meanwhile] : {Case{0, false}, Case{2, false}, Case{8, true}}) {
    SharedWalks shared(budget);
    std::atomic<bool> walking{true};
    // Overdraws and gives back over and over, as hashing stages do, while the walks run.
    std::thread hashing([&] {
      while (overdrawn_meanwhile && walking.load()) {
        shared.helpers().overdraw(budget + 1);
        std::this_thread::yield();
        shared.helpers().give_back(budget + 1);
        std::this_thread::yield();
      }
    });
    std::vector<std::unique_ptr<ProgressContext>> contexts;
    std::vector<SizeAndFiles> answers(4);
    for (size_t i = 0; i < answers.size(); ++i) {
      contexts.push_back(std::make_unique<ProgressContext>(sink, clock, cancel, "scan-progress"));
      contexts.back()->share_walks(shared);
    }
    std::vector<std::thread> walks;
    for (size_t i = 0; i < answers.size(); ++i) {
      walks.emplace_back([&, i] {
        answers[i] = walk_folder(platform, on_t("tree"), 0, {contexts[i].get(), false, 8});
      });
    }
    for (auto& walk : walks) walk.join();
    walking = false;
    hashing.join();
    for (size_t i = 0; i < answers.size(); ++i) {
      EXPECT_EQ(answers[i].bytes, one.bytes) << "budget " << budget;
      EXPECT_EQ(answers[i].files, one.files) << "budget " << budget;
      EXPECT_EQ(contexts[i]->bytes_total(), one.bytes) << "budget " << budget;
    }
    EXPECT_EQ(shared.helpers().take(100), budget);
  }
}

// The clock moves 60 ms at every reading, so every report may emit: the events show what workers
// reported, and their totals only ever grow.
class TickingClock final : public platform::Clock {
 public:
  uint64_t wall_seconds() const override { return 1'700'000'000; }
  uint64_t monotonic_ns() const override { return now_.fetch_add(60'000'000) + 60'000'000; }

 private:
  mutable std::atomic<uint64_t> now_{0};
};

TEST_F(FolderWalk, WorkersShareOneRunningTotalAndThrottle) {
  build_tree();
  TickingClock ticking;
  ProgressContext ticking_context(sink, ticking, cancel, "scan-progress");
  auto counted = walk_folder(platform, on_t("tree"), 0, {&ticking_context, false, 8});
  auto events = sink.payloads("scan-progress");
  ASSERT_FALSE(events.empty());
  EXPECT_LE(events.size(), counted.files);
  for (const auto& event : events) {
    EXPECT_LE(event["bytesScanned"].get<uint64_t>(), counted.bytes);
    EXPECT_EQ(event["path"].get<std::string>().rfind("T:\\tree\\", 0), 0u);
  }
  EXPECT_EQ(ticking_context.bytes_total(), counted.bytes);
}

// When a walk's first listings are slow, as when they wait on the disk, the scan's budget grows
// once and its walks may take more helpers; the answer stays the same. Quick listings leave both.
TEST_F(FolderWalk, AScanWaitingOnTheDiskGetsMoreHelpersOnce) {
  build_tree();
  auto one = walk_folder(platform, on_t("tree"), 0, {nullptr, false, 1});
  for (bool slow : {false, true}) {
    TickingClock ticking;
    platform::Platform timed{env, fs, slow ? static_cast<platform::Clock&>(ticking) : clock};
    // No helper to start with, so the calling thread lists every timed folder itself.
    SharedWalks shared(0, 6);
    ProgressContext shared_context(sink, clock, cancel, "scan-progress");
    shared_context.share_walks(shared);
    auto counted = walk_folder(timed, on_t("tree"), 0, {&shared_context, false, 0});
    EXPECT_EQ(counted.bytes, one.bytes) << "slow " << slow;
    EXPECT_EQ(counted.files, one.files) << "slow " << slow;
    EXPECT_EQ(shared.helpers().on_disk(), slow);
    shared.helpers().mark_on_disk();
    EXPECT_EQ(shared.helpers().take(100), 6u) << "slow " << slow;
  }
}

// A walk's calling thread holds a place of the scan's budget while it lists, so a budget of one
// place leaves it no helper; it gives the place back when done.
TEST_F(FolderWalk, AWalksCallingThreadHoldsAPlaceWhileItLists) {
  build_tree();
  auto one = walk_folder(platform, on_t("tree"), 0, {nullptr, false, 1});
  SharedWalks shared(1);
  class BudgetWatcher final : public EventSink {
   public:
    explicit BudgetWatcher(const HelperBudget& budget) : budget_(budget) {}
    void emit(std::string_view, const Json&) override {
      ++reports;
      if (budget_.any_free()) free_seen = true;
    }
    std::atomic<int> reports{0};
    std::atomic<bool> free_seen{false};

   private:
    const HelperBudget& budget_;
  } watcher(shared.helpers());
  TickingClock ticking;
  ProgressContext watched(watcher, ticking, cancel, "scan-progress");
  watched.share_walks(shared);
  auto counted = walk_folder(platform, on_t("tree"), 0, {&watched, false, 8});
  EXPECT_EQ(counted.bytes, one.bytes);
  EXPECT_GT(watcher.reports.load(), 0);
  EXPECT_FALSE(watcher.free_seen.load());
  EXPECT_EQ(shared.helpers().take(100), 1u);
}

TEST_F(FolderWalk, ACancelMidWalkStopsEveryWorkerWithAPartialTotal) {
  build_tree();
  // Cancels from inside the walk, the way cancel_scan lands while workers are listing.
  class CancelAfter final : public EventSink {
   public:
    explicit CancelAfter(std::atomic<bool>& flag) : flag_(flag) {}
    void emit(std::string_view, const Json&) override { flag_ = true; }

   private:
    std::atomic<bool>& flag_;
  } cancelling(cancel);
  TickingClock ticking;
  ProgressContext cancelled_context(cancelling, ticking, cancel, "scan-progress");
  auto whole = walk_folder(platform, on_t("tree"), 0, {nullptr, false, 8});
  auto partial = walk_folder(platform, on_t("tree"), 0, {&cancelled_context, false, 8});
  EXPECT_TRUE(cancel);
  EXPECT_LT(partial.files, whole.files);
  EXPECT_EQ(cancelled_context.bytes_total(), partial.bytes);
}

// A tree's newest time is the latest of what the walk listed below its starting folder: what the
// skip names leave out is not seen, nor is a link, whose own time is when it was made and whose
// target lies elsewhere.
TEST_F(FolderWalk, TheNewestTimeIsTheLatestEntryListedBelowLinksLeftOut) {
  file("t/old", 10);
  file("t/a/b/new", 10);
  file("t/node_modules/pkg/newer", 10);
  file("elsewhere/newest", 10);
  link("elsewhere", "t/a/link");
  constexpr uint64_t kOld = 1'600'000'000;
  // The link keeps the time it was made at.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_symlink()) {
      ASSERT_TRUE(testing::set_written_at(entry.path(), kOld));
    }
  }
  const std::pair<const char*, uint64_t> times[] = {{"t/a/b/new", kOld + 50},
                                                    {"t/node_modules/pkg/newer", kOld + 90},
                                                    {"elsewhere/newest", kOld + 200},
                                                    {"t", kOld + 300}};
  for (const auto& [path, time] : times) ASSERT_TRUE(testing::set_written_at(dir.path() / path, time));
  for (unsigned threads : {1u, 8u}) {
    EXPECT_EQ(walk_folder(platform, on_t("t"), 0, {nullptr, false, threads}).newest, kOld + 90) << threads;
    EXPECT_EQ(walk_folder(platform, on_t("t"), 0, {nullptr, true, threads}).newest, kOld + 50) << threads;
  }
}

// A caller that judges folders by what they hold is told of each folder the walk lists below the
// starting folders it watches, once, with its own files, as many threads as list them.
TEST_F(FolderWalk, AWatchedStartingFolderTellsEachFolderItListsWithItsOwnFiles) {
  build_tree();
  file("other/x/f", 10);
  for (unsigned threads : {1u, 8u}) {
    std::mutex mutex;
    std::map<std::string, std::pair<uint64_t, std::vector<std::string>>> told;
    uint64_t bytes = 0;
    bool cut = false;
    WalkSettings settings{nullptr, true, threads};
    settings.watched = {true, false};
    settings.each_folder = [&](const ListedFolder& folder) {
      std::lock_guard lock(mutex);
      EXPECT_EQ(folder.root, 0u);
      EXPECT_TRUE(told.emplace(std::string(folder.path), std::make_pair(folder.bytes, *folder.files)).second);
      bytes += folder.bytes;
      cut = cut || folder.cut;
    };
    auto walked = walk_folders(platform, {on_t("tree"), on_t("other")}, 0, settings);
    EXPECT_EQ(bytes, walked[0].bytes) << threads;
    EXPECT_TRUE(cut) << "tree\\deep reaches below the depth rule";
    ASSERT_TRUE(told.count(on_t("tree/deep/l1")));
    EXPECT_EQ(told[on_t("tree/deep/l1")], std::make_pair(uint64_t{101}, std::vector<std::string>{"f"}));
    EXPECT_FALSE(told.count(on_t("tree/deep/l1/l2/l3/l4/l5/l6/l7/l8/l9/l10/l11/l12/l13/l14/l15/l16/l17")));
    EXPECT_FALSE(told.count(on_t("other/x")));
  }
}

}  // namespace
}  // namespace kelpa
#else
#include <gtest/gtest.h>

TEST(FolderWalk, OnlyOnPosix) { GTEST_SKIP() << "its trees hold symbolic links, which Wine cannot create"; }
#endif
