#include "scan/keep_filter.h"

#include <gtest/gtest.h>

#include <map>

#include "scan/keep_list.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

TEST(KeepList, MatchesAnEntryAndWhatLiesUnderIt) {
  struct Case {
    const char* path;
    std::vector<std::string> keep;
    bool kept;
  };
  const Case cases[] = {
      {"C:\\me\\app", {}, false},
      {"C:\\me\\app", {"C:\\me\\app"}, true},
      {"C:\\me\\app\\cache", {"C:/me/app/"}, true},
      {"C:\\me\\application", {"C:\\me\\app"}, false},
      {"C:\\me\\app", {"\\\\//"}, false},
      {"C:\\me\\app", {"", "C:\\me"}, true},
      {"recyclebin://all", {"recyclebin://all"}, true},
      // Other spellings of one path: "." names, repeated and trailing separators, the drive's case.
      {"C:\\me\\.\\app\\x", {"C:\\me\\app"}, true},
      {"C:\\me\\\\app", {"C:\\me\\app"}, true},
      {"C:/me/./app//", {"C:\\me\\app"}, true},
      {"c:\\me\\app", {"C:\\me\\app\\."}, true},
      // Windows names ignore letter case and take either separator, a trailing one included.
      {"C:\\me\\App", {"C:\\me\\app"}, true},
      {"C:\\Users\\ana\\AppData\\Local\\Yarn/Cache", {"C:\\Users\\ana\\AppData\\Local\\Yarn\\Cache"}, true},
      {"c:\\users\\ANA\\appdata\\local\\yarn\\cache\\v6", {"C:/Users/ana/AppData/Local/Yarn/Cache/"}, true},
      {"C:\\Users\\ÅSA\\Cache", {"C:\\Users\\åsa"}, true},
      {"C:\\me\\Apps", {"C:\\me\\APP"}, false},
      // A drive's administrative share keeps the folder on the drive, whichever server it names.
      {"C:\\me\\app\\x", {"\\\\localhost\\c$\\me\\app"}, true},
      {"C:\\me\\app", {"\\\\?\\UNC\\nas\\C$\\me\\app"}, true},
      {"C:\\me\\app", {"\\\\nas\\share\\me\\app"}, false},
      // Verbatim and device spellings of a drive path, in an entry or in the path judged.
      {"C:\\me\\app\\x", {"\\\\?\\C:\\me\\app"}, true},
      {"C:\\me\\app", {"\\\\.\\UNC\\localhost\\C$\\me\\app"}, true},
      {"C:\\me\\app", {"\\\\.\\c:\\me\\APP\\"}, true},
      {"\\\\?\\C:\\me\\app\\x", {"c:/me/app"}, true},
      {"C:\\me\\app", {"\\\\.\\PhysicalDrive0\\me\\app"}, false},
      // Win32 opens "Keep Me." and "Keep Me " as Keep Me; Explorer's "Copy as path" adds quotes.
      {"C:\\me\\Keep Me\\x", {"C:\\me\\Keep Me."}, true},
      {"C:\\me\\Keep Me", {"C:\\me\\Keep Me "}, true},
      {"C:\\me\\Keep Me\\x", {"C:\\me\\Keep Me. .\\"}, true},
      {"C:\\me\\Keep Me\\x", {"C:\\me.\\Keep Me"}, true},
      {"C:\\me\\Keep Me\\x", {"\"C:\\me\\Keep Me\""}, true},
      {"C:\\me\\Keep Me\\x", {"\\\\localhost\\C$\\me\\Keep Me."}, true},
      {"C:\\me\\Keep Mere", {"C:\\me\\Keep Me."}, false},
      {"C:\\me\\Keep", {"C:\\me\\Keep Me"}, false},
      // A verbatim entry names its folder exactly; one spelled with the dot is kept by either.
      {"C:\\me\\Keep Me.\\x", {"\\\\?\\C:\\me\\Keep Me."}, true},
      {"C:\\me\\Keep Me.\\x", {"C:\\me\\Keep Me"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(matches_keep_list(c.path, c.keep), c.kept) << c.path;
}

TEST(KeepList, AShareOfAMachineNotKnownAsThisOneIsRefused) {
  const std::vector<std::string> own = {"PC7"};
  for (const char* entry : {"C:\\me", "\\\\localhost\\C$\\me", "\\\\pc7\\d$", "\\\\127.0.0.1\\C$\\me",
                            "docker://builder", "recyclebin://all", "gitrefs://C:\\me\\repo"}) {
    EXPECT_EQ(keep_list_refusal({entry}, own), std::nullopt) << entry;
  }
  EXPECT_EQ(
      keep_list_refusal({"C:\\me", "\\\\nas\\c$\\me"}, own),
      "This Keep List entry names a drive through the network share of a computer Kelpa does not know as this "
      "one, so it cannot tell which folder it keeps: \\\\nas\\c$\\me. Add the folder by its drive letter instead, "
      "such as C:\\me.");
  EXPECT_NE(keep_list_refusal({"\\\\pc7\\C$\\me"}, {}), std::nullopt);
  EXPECT_NE(keep_list_refusal({"\\\\.\\UNC\\nas\\C$\\me"}, own), std::nullopt);
}

// Each spelling is stored only when it names one folder on a drive, and is kept as that folder.
TEST(KeepList, AnEntryIsStoredOnlyWhenItNamesOneFolderOnADrive) {
  struct Case {
    const char* entry;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"C:\\me\\app", "C:\\me\\app"},
      {"c:/me//app/", "C:\\me\\app"},
      {"C:\\", "C:\\"},
      {"\\\\?\\c:\\me\\app", "C:\\me\\app"},
      {"\\\\.\\C:\\me\\app", "C:\\me\\app"},
      {"\\\\.\\UNC\\localhost\\C$\\me\\app", "C:\\me\\app"},
      {"//./unc/127.0.0.1/d$/data", "D:\\data"},
      {"\\\\?\\UNC\\localhost\\c$\\me", "C:\\me"},
      {"\\\\nas\\C$\\me", "C:\\me"},  // the server is judged by keep_list_refusal
      {"%LOCALAPPDATA%\\npm-cache", std::nullopt},
      {"~\\AppData\\Local", std::nullopt},
      {"me\\app", std::nullopt},
      {"C:me\\app", std::nullopt},
      {"\\me\\app", std::nullopt},
      {"C:\\me\\..\\you", std::nullopt},
      {"\\\\nas\\share\\me", std::nullopt},
      {"\\\\.\\PhysicalDrive0", std::nullopt},
      {"\\\\?\\Volume{0}\\me", std::nullopt},
      {"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\me", std::nullopt},
      {"C:\\me\\a\x01pp", std::nullopt},
      {"", std::nullopt},
      // What Win32 opens: trailing dots and spaces go from every name, unless the path is verbatim.
      {"C:\\me\\Keep Me.", "C:\\me\\Keep Me"},
      {"C:\\me\\Keep Me ", "C:\\me\\Keep Me"},
      {"C:\\me. \\Keep Me..\\", "C:\\me\\Keep Me"},
      {"\\\\.\\C:\\me\\Keep Me.", "C:\\me\\Keep Me"},
      {"\\\\localhost\\C$\\me\\Keep Me ", "C:\\me\\Keep Me"},
      {"\\\\?\\C:\\me\\Keep Me.", "C:\\me\\Keep Me."},
      {"\\\\?\\UNC\\localhost\\C$\\me\\Keep Me ", "C:\\me\\Keep Me "},
      {"C:\\me\\...", std::nullopt},
      {"C:\\me\\ \\x", std::nullopt},
      // Explorer's "Copy as path": the path inside the quotes, or nothing.
      {"\"C:\\me\\Keep Me\"", "C:\\me\\Keep Me"},
      {"\"\\\\?\\C:\\me\\Keep Me.\"", "C:\\me\\Keep Me."},
      {"\"C:\\me\\Keep Me", std::nullopt},
      {"C:\\me\\Keep Me\"", std::nullopt},
      {"\"\"", std::nullopt},
      {"\"", std::nullopt},
      {"\"\"C:\\me\"\"", std::nullopt},
      {" C:\\me", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kept_folder_on_drive(c.entry), c.folder) << c.entry;
    EXPECT_EQ(keep_list_refusal({c.entry}, {"NAS"}).has_value(), !c.folder.has_value()) << c.entry;
  }
  EXPECT_EQ(keep_list_refusal({"C:\\me", "~\\Docs"}, {}),
            "This Keep List entry is not a full path that starts with a drive letter, so Kelpa cannot tell which "
            "folder it keeps: ~\\Docs. Add the folder by its full path instead, starting with its drive letter.");
}

// A file system where no path of these tests exists, so each is judged by its text alone.
const platform::FileSystem& no_links() {
  static testing::FixtureHome empty;
  return empty.fs;
}

// No kept path holds anything on disk.
uint64_t nothing(std::string_view, const SubItem&) { return 0; }

ScanItem item(std::string path, std::vector<std::pair<std::string, uint64_t>> rows) {
  ScanItem it{"x", std::move(path), 0, {}, std::nullopt, Reclaim::Free};
  for (auto& [p, size] : rows) {
    it.sub_items.push_back({p, p, size, "directory", ""});
    it.size += size;
  }
  return it;
}

TEST(KeepFilter, EmptyListLeavesResultsAsBuilt) {
  ScanResults results;
  results.system_junk.items.push_back(item("C:\\h\\Temp", {{"C:\\h\\Temp\\a", 1}}));
  results.system_junk.items.push_back(item("C:\\h\\history", {}));
  results.system_junk.size = 99;  // a total the builder chose is not recomputed
  drop_kept_items(results, no_links(), {}, nothing);
  EXPECT_EQ(results.system_junk.items.size(), 2u);
  EXPECT_EQ(results.system_junk.size, 99u);
}

TEST(KeepFilter, DropsKeptItemsAndRowsAndRecomputesTotals) {
  ScanResults results;
  results.app_junk.items.push_back(item("C:\\me\\app", {{"C:\\me\\app\\cache", 10}}));
  results.app_junk.items.push_back(
      item("C:\\me\\other", {{"C:\\me\\other\\a", 5}, {"C:\\me\\other\\b", 7}, {"C:\\me\\other\\c", 1}}));
  results.app_junk.items.push_back(item("C:\\me\\all-kept", {{"C:\\me\\all-kept\\x", 3}}));
  results.app_junk.items.push_back(item("C:\\me\\history", {}));  // information only, nothing to select
  results.large_files.items = {{"a", "C:\\me\\a.iso", 100}, {"b", "C:\\me\\b.iso", 50}};
  results.old_files.items = {{"a", "C:\\me\\a.iso", 100}};
  Snapshot snap{"{1}", "n", "d", 9};
  results.snapshots.items.push_back(snap);

  drop_kept_items(results, no_links(), {"C:\\me\\app", "C:\\me\\other\\b", "C:\\me\\all-kept\\x", "C:\\me\\a.iso"},
                  nothing);

  ASSERT_EQ(results.app_junk.items.size(), 2u);
  const ScanItem& other = results.app_junk.items[0];
  EXPECT_EQ(other.path, "C:\\me\\other");
  ASSERT_EQ(other.sub_items.size(), 2u);
  EXPECT_EQ(other.size, 6u);
  EXPECT_EQ(results.app_junk.items[1].path, "C:\\me\\history");
  EXPECT_EQ(results.app_junk.size, 6u);
  EXPECT_EQ(results.large_files.items.size(), 1u);
  EXPECT_EQ(results.large_files.size, 50u);
  EXPECT_TRUE(results.old_files.items.empty());
  EXPECT_EQ(results.snapshots.items.size(), 1u);
}

// A path whose text does not name one entry exactly (a name that is not UTF-8), or one the clean
// refuses whatever it holds (a colon, a device's name), leaves the results like a kept one;
// categories without one keep their own totals.
TEST(KeepFilter, PathsThatNameNoEntryExactlyLeaveTheResults) {
  ScanResults results;
  results.app_junk.items.push_back(
      item("C:\\me\\mixed", {{"C:\\me\\mixed\\a", 5}, {"C:\\me\\mixed\\b\xff", 7}, {"C:\\me\\mixed\\nul.txt", 9}}));
  results.app_junk.items.push_back(item("C:\\me\\odd\xff", {{"C:\\me\\odd\xff\\a", 3}}));
  results.app_junk.items.push_back(item("C:\\me\\only", {{"C:\\me\\only\\s:x", 2}}));
  results.system_junk.items.push_back(item("C:\\me\\Temp", {{"C:\\me\\Temp\\\xEF\xBF\xBD", 4}}));
  results.system_junk.size = 99;
  results.trash.items.push_back(item("recyclebin://all", {{"recyclebin://all", 1}}));  // no file name
  results.large_files.items = {{"a", "C:\\me\\a\xfe.iso", 100}, {"b", "C:\\me\\b.iso", 50}};

  drop_unofferable_items(results);

  ASSERT_EQ(results.app_junk.items.size(), 1u);
  EXPECT_EQ(results.app_junk.items[0].sub_items.size(), 1u);
  EXPECT_EQ(results.app_junk.items[0].size, 5u);
  EXPECT_EQ(results.app_junk.size, 5u);
  EXPECT_EQ(results.system_junk.items.size(), 1u);  // U+FFFD is a name of its own
  EXPECT_EQ(results.system_junk.size, 99u);
  EXPECT_EQ(results.trash.items.size(), 1u);
  EXPECT_EQ(results.large_files.items.size(), 1u);
  EXPECT_EQ(results.large_files.size, 50u);
  EXPECT_TRUE(results.unshown_names);

  // Results that name every entry exactly say nothing, whichever list a row is on.
  ScanResults exact;
  exact.system_junk.items.push_back(item("C:\\me\\Temp", {{"C:\\me\\Temp\\\xEF\xBF\xBD", 4}}));
  exact.large_files.items = {{"b", "C:\\me\\b.iso", 50}};
  drop_unofferable_items(exact);
  EXPECT_FALSE(exact.unshown_names);
  // What the steps left out themselves stays said when this pass drops nothing more.
  ScanResults earlier;
  earlier.unshown_names = true;
  drop_unofferable_items(earlier);
  EXPECT_TRUE(earlier.unshown_names);
}

// Sizes of report-only items are shown on their rows but are never something a clean frees.
TEST(KeepFilter, AReportOnlyItemStaysButNeverCountsInItsCategoryTotal) {
  ScanResults results;
  results.system_junk.items.push_back(item("C:\\me\\Temp", {{"C:\\me\\Temp\\a", 38'192}}));
  ScanItem history = item("C:\\me\\Code\\state.vscdb", {});
  history.size = 3'221'205'472;
  history.reclaim = Reclaim::ReportOnly;
  results.system_junk.items.push_back(history);

  drop_kept_items(results, no_links(), {"C:\\elsewhere"}, nothing);

  ASSERT_EQ(results.system_junk.items.size(), 2u);
  EXPECT_EQ(results.system_junk.items[1].size, 3'221'205'472u);
  EXPECT_EQ(results.system_junk.size, 38'192u);
}

TEST(KeepFilter, AnInformationOnlyItemGoesOnlyWhenItsOwnPathIsKept) {
  ScanItem history = item("C:\\me\\history", {});
  history.size = 500;
  EXPECT_TRUE(filter_kept_sub_items(no_links(), {""}, history, nothing));
  EXPECT_FALSE(filter_kept_sub_items(no_links(), {"C:\\me"}, history, nothing));
}

// What a clean of a row would free: a kept path inside it stays, so its bytes leave the row.
TEST(KeepFilter, ARowThatHoldsAKeptPathCountsWithoutIt) {
  std::map<std::string, uint64_t> sizes = {
      {"C:\\t\\other\\inner", 30}, {"C:\\t\\other\\inner\\deeper", 10}, {"C:\\t\\whole\\all", 8}};
  std::vector<std::string> measured;
  KeptSize kept_size = [&](std::string_view path, const SubItem&) {
    measured.emplace_back(path);
    return sizes[std::string(path)];
  };
  ScanResults results;
  results.system_junk.items.push_back(item("C:\\t", {{"C:\\t\\other", 100}, {"C:\\t\\whole", 8}, {"C:\\t\\free", 5}}));
  results.system_junk.items.push_back(item("C:\\u", {{"C:\\u\\x", 7}}));

  drop_kept_items(results, no_links(),
                  {"C:\\t\\other\\inner", "C:\\t\\other\\inner\\deeper", "C:/t/./whole/all", "C:\\t\\other\\inner"},
                  kept_size);

  const ScanItem& t = results.system_junk.items[0];
  ASSERT_EQ(t.sub_items.size(), 2u);
  EXPECT_EQ(t.sub_items[0].path, "C:\\t\\other");
  EXPECT_EQ(t.sub_items[0].size, 70u);
  // Every byte of "whole" is kept: a clean of it frees nothing, so it is no longer offered.
  EXPECT_EQ(t.sub_items[1].path, "C:\\t\\free");
  EXPECT_EQ(t.size, 75u);
  EXPECT_EQ(results.system_junk.items[1].size, 7u);
  EXPECT_EQ(results.system_junk.size, 82u);
  // An entry inside another is counted with it, and each is measured once.
  EXPECT_EQ(measured, (std::vector<std::string>{"C:\\t\\other\\inner", "C:\\t\\whole\\all"}));
}

// A kept path takes off only what the row counted: nothing the row's own rules left out (the
// folders it skips, what lies behind a link, what lies deeper than it reads), so keeping such a
// path neither shrinks the row nor drops it while its bytes remain.
TEST(KeepFilter, AKeptPathTakesOffOnlyWhatTheRowMeasured) {
  testing::FixtureHome f;
  f.file("Temp/nm/src.bin", 5000);
  f.file("Temp/nm/node_modules/dep/index.js", 3000);
  f.file("Temp/nm/.git/objects/pack.bin", 4000);
  f.file("Temp/nm/logs/today.log", 700);
  f.file("Temp/nm/logs/node_modules/x.js", 60);
  f.file("elsewhere/big.bin", 9000);
  // A host that cannot make links (Wine) leaves the link cases out.
  std::error_code unlinked;
  std::filesystem::create_directory_symlink(f.host("elsewhere"), f.host("Temp/nm/link"), unlinked);
  std::string deep = "Temp/nm/deep";
  for (int level = 2; level <= 17; ++level) deep += "/d";
  f.file(deep + "/below.bin", 800);
  const std::string nm = f.win("Temp/nm");
  auto row = [&](bool skip, bool whole) { return SubItem{"nm", nm, 0, "directory", "", MeasureRules{skip, whole}}; };
  struct Case {
    const char* kept;
    bool skip;
    bool whole;
    uint64_t bytes;
  };
  const Case cases[] = {
      {"node_modules", true, false, 0},
      {"node_modules", false, false, 3000},
      {"node_modules\\dep", true, false, 0},
      {".git", true, false, 0},
      {"logs", true, false, 700},
      {"logs", false, false, 760},
      {"logs/today.log", true, false, 700},
      {"link", false, false, 0},
      {"link\\big.bin", false, false, 0},
      {"missing", false, false, 0},
      {"deep\\d", false, false, 0},
      {"deep\\d", false, true, 800},
  };
  for (const auto& c : cases) {
    if (unlinked && std::string_view(c.kept).starts_with("link")) continue;
    std::string kept = nm + "\\" + c.kept;
    EXPECT_EQ(kept_size_on_disk(f.platform, kept, row(c.skip, c.whole)), c.bytes) << c.kept << " skip " << c.skip;
  }

  ScanItem temp{"User Temp", f.win("Temp"), 5700, {row(true, false)}, std::nullopt, Reclaim::Free};
  temp.sub_items[0].size = 5700;
  KeptSize measure = [&](std::string_view kept, const SubItem& r) { return kept_size_on_disk(f.platform, kept, r); };
  ASSERT_TRUE(filter_kept_sub_items(f.fs, {nm + "\\node_modules", nm + "\\.git"}, temp, measure));
  EXPECT_EQ(temp.size, 5700u);
  ASSERT_TRUE(filter_kept_sub_items(f.fs, {nm + "\\logs"}, temp, measure));
  EXPECT_EQ(temp.size, 5000u);
}

// A kept folder is never offered through another path into it: Projects is a link to code, and
// a folder kept by either path leaves every row, git refs and large file that leads into it.
TEST(KeepFilter, AKeptFolderIsNotOfferedThroughALinkIntoIt) {
  testing::FixtureHome f;
  f.file("code/app/dist/a.js", 10);
  f.file("code/other/dist/b.js", 10);
  f.folder("Users/ana");
  std::error_code unlinked;
  std::filesystem::create_directory_symlink(f.host("code"), f.host("Users/ana/Projects"), unlinked);
  if (unlinked) GTEST_SKIP() << "this host makes no links";
  const std::string via = f.win("Users/ana/Projects");
  const std::string real = f.win("code");
  const std::string refs(kGitRefsPrefix);
  for (const std::string& kept : {real + "\\app", via + "\\app\\", refs + real + "\\app"}) {
    SCOPED_TRACE(kept);
    ScanResults results;
    for (const std::string& path : {via + "\\app\\dist", real + "\\app\\dist", via + "\\other\\dist",
                                    refs + via + "\\app", refs + real + "\\app", refs + via + "\\other"}) {
      results.developer_junk.items.push_back(item(path, {{path, 10}}));
    }
    results.system_junk.items.push_back(item(f.win("Temp"), {{via + "\\app\\dist\\a.js", 10}, {real + "\\x", 1}}));
    results.large_files.items = {{"a", via + "\\app\\dist\\a.js", 10}, {"b", via + "\\other\\dist\\b.js", 10}};

    drop_kept_items(results, f.fs, {kept}, nothing);

    std::vector<std::string> offered;
    for (const auto& it : results.developer_junk.items) offered.push_back(it.path);
    if (kept.starts_with(refs)) {
      // Keeping a repository's refs keeps the refs alone, by either path, and not its folders.
      EXPECT_EQ(offered, (std::vector<std::string>{via + "\\app\\dist", real + "\\app\\dist", via + "\\other\\dist",
                                                   refs + via + "\\other"}));
      continue;
    }
    EXPECT_EQ(offered, (std::vector<std::string>{via + "\\other\\dist", refs + via + "\\other"}));
    ASSERT_EQ(results.system_junk.items.size(), 1u);
    EXPECT_EQ(results.system_junk.items[0].size, 1u);
    ASSERT_EQ(results.large_files.items.size(), 1u);
    EXPECT_EQ(results.large_files.items[0].name, "b");
  }
}

}  // namespace
}  // namespace kelpa
