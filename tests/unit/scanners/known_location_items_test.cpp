// Measuring the system junk, developer and AI cache rows, and keeping nested rows from counting
// each other.
#include "scanners/locations/known_location_items.h"

#include <gtest/gtest.h>

#include "scanners/locations/ai_cache_locations.h"
#include "scanners/locations/nested_candidates.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::FixtureHome;

std::vector<std::string> names(const std::vector<SubItem>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.name);
  return out;
}

TEST(DropNestedCandidates, DropsOnlySubItemsThatAreAnotherRowsFolder) {
  const std::vector<CacheLocation> rows = {{"C:\\h\\.cache/huggingface", "Hub", Reclaim::Costly},
                                           {"C:\\h\\.cache/huggingface/xet", "Xet", Reclaim::Free},
                                           {"C:\\h\\.cache\\huggingface\\", "Hub again", Reclaim::Costly}};
  struct Case {
    std::string sub_item_path;
    bool dropped;
  };
  const std::vector<Case> cases = {
      {"C:\\h\\.cache/huggingface\\xet", true},
      {"C:/h//.cache/./huggingface/xet/", true},
      {"C:\\h\\.cache/huggingface\\Xet", false},  // letters compare exactly
      {"c:\\h\\.cache/huggingface\\xet", false},
      {"C:\\h\\.cache/huggingface\\xet2", false},
      {"C:\\h\\.cache/huggingface\\hub", false},
      {"C:\\h\\.cache\\huggingface", false},  // the current row's own folder is no other row
  };
  for (const auto& c : cases) {
    std::vector<SubItem> items = {{"a", "C:\\h\\first", 1, "file", ""},
                                  {"x", c.sub_item_path, 2, "directory", ""},
                                  {"b", "C:\\h\\last", 3, "file", ""}};
    drop_nested_candidates(items, rows, rows[0]);
    EXPECT_EQ(names(items),
              c.dropped ? (std::vector<std::string>{"a", "b"}) : (std::vector<std::string>{"a", "x", "b"}))
        << c.sub_item_path;
  }
  std::vector<SubItem> items = {{"x", "C:\\h\\.cache/huggingface\\xet", 2, "directory", ""}};
  drop_nested_candidates(items, {}, rows[0]);
  EXPECT_EQ(items.size(), 1u);
}

TEST(KnownLocationItems, CountsTheXetFolderOnceUnderItsOwnRow) {
  FixtureHome home;
  home.file("Users/ana/.cache/huggingface/hub/models--gpt2/blobs/abc", 4000);
  home.file("Users/ana/.cache/huggingface/xet/chunks/c1", 1500);
  home.file("Users/ana/.cache/huggingface/token", 0);
  home.file("Users/ana/.cache/whisper/base.pt", 0);
  auto category = measure_locations(home.platform, ai_cache_locations(home.env, home.home), home.progress, false,
                                    NestedRows::CountedOnce);
  ASSERT_EQ(category.items.size(), 2u);
  EXPECT_EQ(category.items[0].category_name, "Hugging Face Hub Cache");
  EXPECT_EQ(category.items[0].size, 4000u);
  EXPECT_EQ(names(category.items[0].sub_items), (std::vector<std::string>{"hub", "token"}));
  EXPECT_EQ(category.items[0].reclaim, Reclaim::Costly);
  EXPECT_EQ(category.items[1].category_name, "Hugging Face Xet Cache");
  EXPECT_EQ(category.items[1].size, 1500u);
  EXPECT_EQ(category.items[1].reclaim, Reclaim::Free);
  EXPECT_EQ(category.size, 5500u);
}

TEST(KnownLocationItems, JunkRowsAreFreeAndEmptyRowsGiveNoItem) {
  FixtureHome home;
  home.file("t/a.tmp", 10);
  home.file("t/sub/b.tmp", 20);
  home.folder("empty");
  auto category = measure_locations(
      home.platform,
      {{home.win("t"), "User Temp"}, {home.win("empty"), "Crash Dumps"}, {home.win("none"), "Internet Cache"}},
      home.progress, false);
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(category.items[0].path, home.win("t"));
  EXPECT_EQ(names(category.items[0].sub_items), (std::vector<std::string>{"sub", "a.tmp"}));
  EXPECT_EQ(category.items[0].reclaim, Reclaim::Free);
  EXPECT_EQ(category.size, 30u);
}

}  // namespace
}  // namespace kelpa
