// Old Claude Code builds in real version folders, with the launcher a real link in its every form.
#include "scanners/locations/old_claude_versions.h"

#include <gtest/gtest.h>

#include "support/fixture_home.h"

namespace kelpa {
namespace {

TEST(OldClaudeVersions, ReadsVersionsOnlyFromDottedDecimalNames) {
  struct Case {
    const char* name;
    std::optional<std::vector<uint32_t>> parts;
  };
  // Accepted names are dotted decimals with at least two parts. Trailing lowercase ".exe" is
  // dropped even when repeated ("2.0.exe.exe" gives {2, 0}), but ".EXE" is rejected. Each part
  // must fit in uint32_t: 4294967295 passes and 4294967296 fails. One leading '+' is allowed, but
  // "++", '-', empty parts, spaces and suffixes are not.
  const Case cases[] = {
      {"2.0.1", std::vector<uint32_t>{2, 0, 1}},
      {"2.0.1.exe", std::vector<uint32_t>{2, 0, 1}},
      {"2.0.exe.exe", std::vector<uint32_t>{2, 0}},
      {"+2.4294967295", std::vector<uint32_t>{2, 4294967295u}},
      {"2.0.EXE", std::nullopt},
      {"2.4294967296", std::nullopt},
      {"latest", std::nullopt},
      {"2", std::nullopt},
      {"1..2", std::nullopt},
      {"2.0.1-beta", std::nullopt},
      {"-2.0", std::nullopt},
      {"2. 0", std::nullopt},
      {"++2.0", std::nullopt},
  };
  for (const auto& c : cases) {
    auto record = parse_version_entry("C:\\v", c.name);
    ASSERT_EQ(record.has_value(), c.parts.has_value()) << c.name;
    if (record) {
      EXPECT_EQ(record->parts, *c.parts) << c.name;
      // The recorded path joins the folder and the full entry name, keeping any ".exe".
      EXPECT_EQ(record->path, std::string("C:\\v\\") + c.name);
    }
  }
}

TEST(OldClaudeVersions, ResolvesTheLauncherTargetAsWindowsWould) {
  const std::string link = "C:\\Users\\ana\\.local\\bin\\claude.exe";
  EXPECT_EQ(resolved_link_target(link, "..\\share\\claude\\versions\\2.0.5"),
            "C:\\Users\\ana\\.local\\share\\claude\\versions\\2.0.5");
  EXPECT_EQ(resolved_link_target(link, "\\??\\C:\\Users\\ana\\v\\.\\2.0.5"), "C:\\Users\\ana\\v\\2.0.5");
  EXPECT_EQ(resolved_link_target(link, "claude-2.exe"), "C:\\Users\\ana\\.local\\bin\\claude-2.exe");
  EXPECT_EQ(resolved_link_target(link, "D:/x/../y"), "D:\\y");
}

// The fixture creates the bin folder before linking claude.exe to the raw target text. names
// returns an empty list when the scan offers nothing, and scan passes the skip flag through.
struct ClaudeHome : testing::FixtureHome {
  const std::string versions = "Users/ana/.local/share/claude/versions/";
  void launcher(const std::string& target) {
    folder("Users/ana/.local/bin");
    std::filesystem::create_symlink(target, host("Users/ana/.local/bin/claude.exe"));
  }
  std::vector<std::string> names(const std::optional<ScanItem>& item) {
    std::vector<std::string> out;
    if (item) {
      for (const auto& row : item->sub_items) out.push_back(row.name);
    }
    return out;
  }
  std::optional<ScanItem> scan(bool skip = false) { return scan_old_claude_versions(platform, home, progress, skip); }
};

// Links need privileges a Windows test run does not have.
#ifndef _WIN32
TEST(OldClaudeVersions, KeepsTheNewestAndTheBuildTheLauncherUses) {
  struct Case {
    const char* why;
    std::string target;  // relative to the link's folder, or absolute on the host
  };
  ClaudeHome probe;
  // The probe's path only marks the absolute case. The loop swaps in the same path under each
  // case's own fixture.
  const std::string absolute = probe.host(probe.versions + "2.0.5").string();
  const Case cases[] = {
      {"relative", "../share/claude/versions/2.0.5"},
      {"absolute", absolute},
      {"other letter case", "../share/Claude/VERSIONS/2.0.5"},
      {"inside the version", "../share/claude/versions/2.0.5/bin/claude.exe"},
  };
  for (const auto& c : cases) {
    ClaudeHome home;
    // Versions are compared numerically, so 2.0.10 is the newest. It is kept together with 2.0.5,
    // which the launcher reaches in every spelling, including other letter case and a path inside
    // the version. That leaves only 2.0.1 to offer.
    for (const char* v : {"2.0.1", "2.0.5", "2.0.10"}) home.file(home.versions + v + "/claude.exe", 3000);
    home.launcher(c.target == absolute ? home.host(home.versions + "2.0.5").string() : c.target);
    auto item = home.scan();
    EXPECT_EQ(home.names(item), std::vector<std::string>{"2.0.1"}) << c.why;
    if (!item) continue;
    EXPECT_EQ(item->category_name, "Old Claude Code Versions");
    EXPECT_EQ(item->path, home.home + "\\.local\\share\\claude\\versions");
    EXPECT_EQ(item->sub_items[0].type, "directory");
    // The single old build is the item's only sub item, so the item's total equals that build's
    // size.
    EXPECT_EQ(item->size, item->sub_items[0].size);
  }
}
#endif

TEST(OldClaudeVersions, OddFoldersGiveWhatTheirVersionsAllow) {
  {
    ClaudeHome home;  // one version and names that are no versions: nothing to offer
    home.file(home.versions + "2.0.1/claude.exe", 3000);
    for (const char* odd : {"latest", "2", "1..2", "2.0.1-beta"}) home.file(home.versions + odd, 3000);
    // A lone real version is the newest one, so there is nothing to offer and the scan returns no
    // item.
    EXPECT_FALSE(home.scan());
  }
  {
    ClaudeHome home;  // files count as versions; on POSIX the launcher is a link to itself
    home.file(home.versions + "2.0.1.exe", 3000);
    home.file(home.versions + "2.1.0.exe", 3000);
#ifndef _WIN32
    // A link to itself matches no version, so only the newest, 2.1.0.exe, is kept.
    home.launcher("claude.exe");
#endif
    EXPECT_EQ(home.names(home.scan()), std::vector<std::string>{"2.0.1.exe"});
  }
  {
    ClaudeHome home;  // old builds only in the roaming folder still name the first folder
    home.file("Users/ana/AppData/Roaming/Claude/claude-code/1.0.0/c.exe", 3000);
    home.file("Users/ana/AppData/Roaming/Claude/claude-code/1.1.0/c.exe", 3000);
    auto item = home.scan();
    EXPECT_EQ(home.names(item), std::vector<std::string>{"1.0.0"});
    ASSERT_TRUE(item);
    // Even though every build found is in the roaming folder, the item still names the local
    // versions folder.
    EXPECT_EQ(item->path, home.home + "\\.local\\share\\claude\\versions");
  }
  {
    ClaudeHome home;  // skipNodeModules leaves .git and node_modules out of an old build's size
    home.file(home.versions + "2.0.1/claude.exe", 3000);
    home.file(home.versions + "2.0.1/node_modules/x.js", 50000);
    home.file(home.versions + "2.0.1/.git/pack", 50000);
    home.file(home.versions + "2.0.2/claude.exe", 3000);
    auto skipped = home.scan(true);
    auto counted = home.scan(false);
    ASSERT_TRUE(skipped && counted);
    // The two 50000-byte files under node_modules and .git are counted only when skip is false.
    EXPECT_LT(skipped->size, 10000u);
    EXPECT_GT(counted->size, 100000u);
  }
}

}  // namespace
}  // namespace kelpa
