// Oversized editor history: the state database and its log by length, above 2 GiB only.
#include "scanners/locations/editor_history.h"

#include <gtest/gtest.h>

#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::FixtureHome;

// Sparse files: only their length matters here.
void sized(FixtureHome& home, const std::string& relative, uint64_t length) {
  // Created empty, then lengthened to the wanted size without writing any data.
  home.file(relative, 0);
  std::filesystem::resize_file(home.host(relative), length);
}

const std::string kCode = "Users/ana/AppData/Roaming/Code/User/globalStorage/";

// The limit is 2 GiB, 2,147,483,648 bytes, over the database and its -wal log together.
// 2,000,000,000 + 147,483,648 meets it exactly and gives nothing, while one byte more in either
// file is reported as 2,147,483,649. A log alone is still reported under the database's path.
TEST(EditorHistory, ReportsOnlyWhatExceedsTwoGibibytes) {
  struct Case {
    const char* what;
    std::optional<uint64_t> database, log;
    std::optional<uint64_t> reported;
  };
  const std::vector<Case> cases = {
      {"exactly the limit", 2'000'000'000, 147'483'648, std::nullopt},
      {"one byte more in the log", 2'000'000'000, 147'483'649, 2'147'483'649},
      {"one byte more in the database", 2'000'000'001, 147'483'648, 2'147'483'649},
      {"a log alone", std::nullopt, 3ull << 30, 3ull << 30},
      {"nothing", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // A fresh home for each case, so no file from an earlier case remains.
    FixtureHome home;
    if (c.database) sized(home, kCode + "state.vscdb", *c.database);
    if (c.log) sized(home, kCode + "state.vscdb-wal", *c.log);
    auto items = scan_editor_history(home.platform, home.home);
    if (!c.reported) {
      EXPECT_TRUE(items.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(items.size(), 1u) << c.what;
    EXPECT_EQ(items[0].category_name, "Oversized Editor History");
    EXPECT_EQ(items[0].path, home.home + "\\AppData\\Roaming\\Code\\User\\globalStorage\\state.vscdb") << c.what;
    EXPECT_EQ(items[0].size, *c.reported) << c.what;
    EXPECT_EQ(items[0].reclaim, Reclaim::ReportOnly);
    EXPECT_TRUE(items[0].sub_items.empty());
  }
}

// Cursor's 4 GiB item comes before Code's 3 GiB one; the test name calls this editor order.
TEST(EditorHistory, GivesOneItemPerEditorInEditorOrder) {
  FixtureHome home;
  sized(home, kCode + "state.vscdb", 3ull << 30);
  sized(home, "Users/ana/AppData/Roaming/Cursor/User/globalStorage/state.vscdb", 4ull << 30);
  auto items = scan_editor_history(home.platform, home.home);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].size, 4ull << 30);
  EXPECT_EQ(items[1].size, 3ull << 30);
}

}  // namespace
}  // namespace kelpa
