#include "scan/shared_walks.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "scan/walk_fixture.h"
#include "support/file_times.h"

namespace kelpa {
namespace {

class SharedWalksTest : public ::testing::Test, protected testing::WalkFixture {
 protected:
  void SetUp() override {
    file("cache/top", 50);
    file("cache/a/x", 100);
    file("cache/a/sub/y", 200);
    file("cache/b/z", 300);
    file("cache/b/node_modules/n", 400);
    // Seventeen levels below "deep", a file at each.
    std::string chain = "deep";
    for (int level = 1; level <= 17; ++level) {
      chain += "/l" + std::to_string(level);
      file(chain + "/f", 1000 + level);
    }
    // Every file written as many seconds after the folders as it holds bytes, so each tree's newest
    // time is its own and an answer taken from another walk must carry it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      uint64_t after = entry.is_regular_file() ? entry.file_size() : 0;
      ASSERT_TRUE(testing::set_written_at(entry.path(), kFolderTime + after));
    }
  }

  static constexpr uint64_t kFolderTime = 1'600'000'000;

  std::unique_ptr<ProgressContext> shared_context(SharedWalks& shared, const std::atomic<bool>& flag) {
    auto made = std::make_unique<ProgressContext>(sink, clock, flag, "scan-progress");
    made->share_walks(shared);
    return made;
  }
};

// A folder another walk already measured is taken from it only where listing it again would count
// the same: the same skip names, and a depth at which the other walk's bottom is still in reach.
TEST_F(SharedWalksTest, ALaterWalkTakesAnEarlierAnswerOnlyWhereItCountsTheSame) {
  struct Case {
    const char* what;
    std::vector<std::string> first;
    uint32_t first_depth;
    bool first_skips;
    std::string second;
    bool second_skips;
    bool taken;
  };
  const std::vector<Case> cases{
      {"children, then their parent", {"cache/a", "cache/b"}, 0, false, "cache", false, true},
      {"the same folder again", {"cache"}, 0, true, "cache", true, true},
      {"other skip names", {"cache/a", "cache/b"}, 0, true, "cache", false, false},
      {"a walk the depth rule cut, from another depth", {"deep"}, 1, false, "deep", false, false},
      {"a bottom out of reach", {"deep/l1/l2"}, 0, false, "deep", false, false},
      {"a bottom just in reach", {"deep/l1/l2"}, 0, false, "deep/l1", false, true},
      {"a parent, then its child", {"cache"}, 0, false, "cache/a", false, false},
      {"a folder too deep to be read", {"cache"}, 17, false, "cache", false, false},
  };
  for (const auto& c : cases) {
    SharedWalks shared(0);
    auto first = shared_context(shared, cancel);
    std::vector<std::string> roots;
    for (const auto& root : c.first) roots.push_back(on_t(root));
    walk_folders(platform, roots, c.first_depth, {first.get(), c.first_skips});

    int before = fs.list_calls;
    auto alone = walk_folder(platform, on_t(c.second), 0, {nullptr, c.second_skips});
    int listings_alone = fs.list_calls - before;
    auto second = shared_context(shared, cancel);
    before = fs.list_calls;
    auto answer = walk_folder(platform, on_t(c.second), 0, {second.get(), c.second_skips});
    int listings = fs.list_calls - before;

    EXPECT_EQ(answer.bytes, alone.bytes) << c.what;
    EXPECT_EQ(answer.files, alone.files) << c.what;
    EXPECT_EQ(answer.newest, alone.newest) << c.what;
    EXPECT_EQ(second->bytes_total(), alone.bytes) << c.what;
    if (c.taken) {
      EXPECT_LT(listings, listings_alone) << c.what;
    } else {
      EXPECT_EQ(listings, listings_alone) << c.what;
    }
  }
}

TEST_F(SharedWalksTest, FoldersSpelledWithEitherSeparatorAreOneFolder) {
  SharedWalks shared(0);
  auto first = shared_context(shared, cancel);
  walk_folders(platform, {on_t("cache") + "/a", on_t("cache") + "/b"}, 0, {first.get(), false});
  auto second = shared_context(shared, cancel);
  int before = fs.list_calls;
  auto cache = walk_folder(platform, on_t("cache"), 0, {second.get(), false});
  EXPECT_EQ(cache.bytes, 1050u);
  EXPECT_EQ(cache.newest, kFolderTime + 400);  // the newest file, which the first walk counted
  EXPECT_EQ(fs.list_calls - before, 1);
}

// A cancelled walk's partial counts are never anyone else's answer.
TEST_F(SharedWalksTest, ACancelledWalksAnswerIsNotTaken) {
  SharedWalks shared(0);
  std::atomic<bool> stopped{true};
  auto first = shared_context(shared, stopped);
  EXPECT_EQ(walk_folders(platform, {on_t("cache/a"), on_t("cache/b")}, 0, {first.get(), false})[0].bytes, 0u);
  auto second = shared_context(shared, cancel);
  EXPECT_EQ(walk_folder(platform, on_t("cache"), 0, {second.get(), false}).bytes, 1050u);
}

// Walks at once over nested folders, each claiming some and finding others claimed: none waits on
// another for ever and each answer is the one it would count alone.
TEST_F(SharedWalksTest, WalksAtOnceOverNestedFoldersAgreeWithWalksAlone) {
  const std::vector<std::vector<std::string>> walks{
      {"cache"}, {"cache/a", "cache/b"}, {"deep"}, {"deep/l1", "cache/b"}, {"deep/l1/l2", "cache"}, {"cache/a/sub"}};
  for (int round = 0; round < 20; ++round) {
    SharedWalks shared(2);
    std::vector<std::unique_ptr<ProgressContext>> contexts;
    std::vector<std::vector<SizeAndFiles>> answers(walks.size());
    for (size_t i = 0; i < walks.size(); ++i) contexts.push_back(shared_context(shared, cancel));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < walks.size(); ++i) {
      threads.emplace_back([&, i] {
        std::vector<std::string> roots;
        for (const auto& root : walks[i]) roots.push_back(on_t(root));
        answers[i] = walk_folders(platform, roots, 0, {contexts[i].get(), false, 4});
      });
    }
    for (auto& thread : threads) thread.join();
    for (size_t i = 0; i < walks.size(); ++i) {
      uint64_t sum = 0;
      for (size_t r = 0; r < walks[i].size(); ++r) {
        auto alone = walk_folder(platform, on_t(walks[i][r]), 0, {nullptr, false, 1});
        EXPECT_EQ(answers[i][r].bytes, alone.bytes) << walks[i][r];
        EXPECT_EQ(answers[i][r].files, alone.files) << walks[i][r];
        EXPECT_EQ(answers[i][r].newest, alone.newest) << walks[i][r];
        sum += alone.bytes;
      }
      EXPECT_EQ(contexts[i]->bytes_total(), sum);
    }
    EXPECT_EQ(shared.helpers().take(100), 2u);
  }
}

}  // namespace
}  // namespace kelpa
