// The cache-target sizer over small real folders: what each measuring mode turns into rows.
#include "scanners/locations/cache_targets.h"

#include <gtest/gtest.h>

#include "scanners/locations/chromium_profiles.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::FixtureHome;

// One sub-item reduced to its name and size. The defaulted == lets a whole expected vector be
// matched in one EXPECT_EQ, which also checks the order the scanner left the rows in.
struct Row {
  std::string name;
  uint64_t size;
  bool operator==(const Row&) const = default;
};

// Copies each sub-item's name and size in the order the item holds them, so any reordering by the
// scanner fails the comparison.
std::vector<Row> rows_of(const ScanItem& item) {
  std::vector<Row> out;
  for (const auto& sub : item.sub_items) out.push_back({sub.name, sub.size});
  return out;
}

// Each test gets its own FixtureHome. measure passes the fixture's platform and progress with the
// final flag fixed at false, and uses Reclaim::Free unless a test asks for another.
class CacheTargets : public ::testing::Test {
 protected:
  ScanCategory measure(std::vector<CacheTarget> rows, Reclaim reclaim = Reclaim::Free) {
    return scan_cache_targets(home.platform, rows, reclaim, home.progress, false);
  }
  FixtureHome home;
};

// Only Cache, Code Cache and the CacheStorage inside Service Worker count here: 3000 + 1000 + 2000
// = 6000, sorted largest first. ScriptCache, Local Storage, the file named GPUCache and
// nested/Cache add nothing; any of their files counted would push the total past 6000.
TEST_F(CacheTargets, ChromiumCacheDirsMeasuresOnlyTheKnownCacheFoldersDirectlyInside) {
  home.file("app/Cache/data_1", 3000);
  home.file("app/Code Cache/js/a", 1000);
  home.file("app/Service Worker/CacheStorage/x", 2000);  // only CacheStorage counts
  home.file("app/Service Worker/ScriptCache/y", 9000);
  home.file("app/Local Storage/leveldb/z", 9000);  // state, not cache
  home.file("app/GPUCache", 500);                  // a file of a cache name
  home.file("app/nested/Cache/deep", 9000);        // only direct children are examined
  home.file("elsewhere/big", 8000);
  std::error_code no_links_here;  // Wine cannot make links; the row measures the same without one
  // The link points at the 8000-byte elsewhere folder. Whether or not it is made, no ShaderCache
  // row appears and the total stays 6000.
  std::filesystem::create_directory_symlink(home.host("elsewhere"), home.host("app/ShaderCache"), no_links_here);
  home.folder("bare/Service Worker/ScriptCache");
  home.file("bare/cache/not-this-one", 7000);  // names compare case-sensitively

  // Bare holds only an empty ScriptCache and a lowercase cache folder, so it measures nothing and
  // yields no item. That leaves one item for the two rows.
  auto category = measure({{home.win("app"), "App", CacheTargetMode::ChromiumCacheDirs, {}},
                           {home.win("bare"), "Bare", CacheTargetMode::ChromiumCacheDirs, {}}});
  ASSERT_EQ(category.items.size(), 1u);
  const auto& item = category.items[0];
  EXPECT_EQ(item.category_name, "App");
  EXPECT_EQ(item.path, home.win("app"));
  EXPECT_EQ(item.size, 6000u);
  EXPECT_EQ(rows_of(item),
            (std::vector<Row>{{"Cache", 3000}, {"Service Worker\\CacheStorage", 2000}, {"Code Cache", 1000}}));
  // The row's path is the CacheStorage folder itself, not its Service Worker parent.
  EXPECT_EQ(item.sub_items[1].path, home.win("app/Service Worker/CacheStorage"));
  EXPECT_EQ(category.size, 6000u);
}

// Zeros has children but all of zero bytes, Empty has none and Missing does not exist; none of
// them yields an item. A WholeFolder row gives one sub-item named after the folder and typed
// directory. The Reclaim passed in is copied onto each item.
TEST_F(CacheTargets, ChildrenOfFolderAndWholeFolderGiveNoItemForNothing) {
  home.file("logs/a.log", 100);
  home.file("logs/b.log", 400);
  home.file("zeros/empty1", 0);
  home.file("zeros/empty2", 0);
  home.folder("empty");
  home.file("Spotify/Data/blob", 250);

  auto category = measure(
      {
          {home.win("logs"), "Logs", CacheTargetMode::ChildrenOfFolder, {}},
          {home.win("zeros"), "Zeros", CacheTargetMode::ChildrenOfFolder, {}},
          {home.win("empty"), "Empty", CacheTargetMode::WholeFolder, {}},
          {home.win("missing"), "Missing", CacheTargetMode::WholeFolder, {}},
          {home.win("Spotify/Data"), "Spotify Cache", CacheTargetMode::WholeFolder, {}},
      },
      Reclaim::Judgment);
  ASSERT_EQ(category.items.size(), 2u);
  // ChildrenOfFolder lists each child as its own row, largest first, so 400 comes before 100.
  EXPECT_EQ(rows_of(category.items[0]), (std::vector<Row>{{"b.log", 400}, {"a.log", 100}}));
  EXPECT_EQ(category.items[1].category_name, "Spotify Cache");
  EXPECT_EQ(rows_of(category.items[1]), (std::vector<Row>{{"Data", 250}}));
  EXPECT_EQ(category.items[1].sub_items[0].type, "directory");
  EXPECT_EQ(category.items[1].reclaim, Reclaim::Judgment);
  // 500 from Logs plus 250 from Spotify Cache.
  EXPECT_EQ(category.size, 750u);
}

// Rows are named by their listed sub-path with backslashes. Code Cache does not exist and gives no
// row, and the unlisted 5000-byte Preferences is not counted. The two 100-byte rows keep their
// list order behind the 900-byte ShaderCache, so equal sizes must not be reordered: 900 + 100 +
// 100 = 1100.
TEST_F(CacheTargets, ListedSubpathsNamesEachRowByItsSubpathAndKeepsListOrderForEqualSizes) {
  home.file("User Data/Default/Cache/f", 100);
  home.file("User Data/Default/GPUCache/f", 100);
  home.file("User Data/ShaderCache/f", 900);
  home.file("User Data/Default/Preferences", 5000);

  auto category = measure({{home.win("User Data"),
                            "Browser",
                            CacheTargetMode::ListedSubpaths,
                            {"Default/Cache", "Default/Code Cache", "Default/GPUCache", "ShaderCache"}}});
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(rows_of(category.items[0]),
            (std::vector<Row>{{"ShaderCache", 900}, {"Default\\Cache", 100}, {"Default\\GPUCache", 100}}));
  // The sub-path keeps its own separators inside the joined path.
  EXPECT_EQ(category.items[0].sub_items[1].path, home.win("User Data") + "\\Default\\Cache");
  EXPECT_EQ(category.size, 1100u);
}

// A lost folder counts only inside a store folder: directly in IndexedDB, in a leveldb folder
// below it, or in Local Storage's leveldb. Default/lost and Cache/lost are in no store, and the
// one under a/b/c is four levels below its store, so their 5000-byte files stay out: 700 + 300 +
// 300 = 1300. Each row is named by the folders from below UD down to the lost folder's parent,
// joined with " / ".
TEST_F(CacheTargets, LevelDbLostFoldersShowsEachRepairFolderByItsPlaceBelowTheUserData) {
  home.file("UD/Default/IndexedDB/https_site.leveldb/lost/000003.log", 700);
  home.file("UD/Default/IndexedDB/lost/x", 300);
  home.file("UD/Profile 1/Local Storage/leveldb/lost/y", 300);
  home.file("UD/Default/lost/not-in-a-store", 5000);
  home.file("UD/Default/Cache/lost/not-in-a-store", 5000);
  home.file("UD/Default/IndexedDB/a/b/c/lost/too-deep", 5000);

  auto category = measure({{home.win("UD"), "Chrome Recovery Dumps", CacheTargetMode::LevelDbLostFolders, {}}});
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(rows_of(category.items[0]), (std::vector<Row>{{"Default / IndexedDB / https_site.leveldb", 700},
                                                          {"Default / IndexedDB", 300},
                                                          {"Profile 1 / Local Storage / leveldb", 300}}));
  // The row's path is the lost folder, while its name stops at the folder holding it.
  EXPECT_EQ(category.items[0].sub_items[1].path, home.win("UD/Default/IndexedDB/lost"));
  EXPECT_EQ(category.size, 1300u);
}

// Called directly with 0 and an output vector. The results are sorted because the order in which
// they are found is not part of what is checked.
TEST_F(CacheTargets, FindersStopThreeLevelsDownAndDoNotEnterLostFolders) {
  home.folder("UD/a/b/IndexedDB/lost/lost");  // store two levels below: found, not entered
  home.folder("UD/a/b/c/IndexedDB/lost");     // store three levels below the row: not searched
  home.folder("UD/Sync Data/x/y/lost");       // lost three levels below the store
  home.folder("UD/Sync Data/x/y/z/lost");     // four levels: not found
  // Unlike a walk, the finders follow links.
  home.folder("elsewhere/IndexedDB/lost");
  std::error_code no_links_here;
  std::filesystem::create_directory_symlink(home.host("elsewhere"), home.host("UD/linked"), no_links_here);
  // Written in sorted order, since 'S' sorts before 'a', with the linked entry appended last, so
  // it matches the sorted result.
  std::vector<std::string> expected = {home.win("UD/Sync Data/x/y/lost"), home.win("UD/a/b/IndexedDB/lost")};
  // The linked path is expected only when the link could be made.
  if (!no_links_here) expected.push_back(home.win("UD/linked/IndexedDB/lost"));

  std::vector<std::string> found;
  find_profile_lost_folders(home.fs, home.win("UD"), 0, found);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}

// With cancel set before the scan, none of the three modes adds an item or any size, though each
// has something to measure.
TEST_F(CacheTargets, ACancelledScanMeasuresNoMoreFolders) {
  home.file("app/Cache/f", 100);
  home.file("UD/Default/IndexedDB/lost/x", 100);
  home.file("logs/a", 100);
  home.cancel = true;
  auto category = measure({{home.win("app"), "App", CacheTargetMode::ChromiumCacheDirs, {}},
                           {home.win("UD"), "Dumps", CacheTargetMode::LevelDbLostFolders, {}},
                           {home.win("logs"), "Logs", CacheTargetMode::ChildrenOfFolder, {}}});
  EXPECT_TRUE(category.items.empty());
  EXPECT_EQ(category.size, 0u);
}

// The folder below the local application data holds each IDE's system folder beside the Toolbox,
// the IDEs it installed and files of no IDE; of an IDE's system folder only what it rebuilds goes.
TEST_F(CacheTargets, JetBrainsOffersOnlyTheRebuiltFoldersOfEachIdesSystemFolder) {
  // IntelliJIdea2024.1 and Rider2023.3 count as IDE system folders, while Toolbox, 2024.1 and
  // consentOptions do not, though two of these hold a 9000-byte caches folder. Only the listed
  // names inside a system folder count, so LocalHistory and port.lock stay: 5000 + 4000 + 1000 +
  // 300 + 200 = 10500.
  const std::string jetbrains = "Users/ana/AppData/Local/JetBrains/";
  home.file(jetbrains + "IntelliJIdea2024.1/caches/content.dat", 5000);
  home.file(jetbrains + "IntelliJIdea2024.1/index/stubs/x", 4000);
  home.file(jetbrains + "IntelliJIdea2024.1/log/idea.log", 300);
  home.file(jetbrains + "IntelliJIdea2024.1/tmp/t", 200);
  home.file(jetbrains + "IntelliJIdea2024.1/LocalHistory/changes.storageData", 9000);
  home.file(jetbrains + "IntelliJIdea2024.1/port.lock", 10);
  home.file(jetbrains + "Rider2023.3/caches/c", 1000);
  home.file(jetbrains + "Toolbox/bin/jetbrains-toolbox.exe", 9000);
  home.file(jetbrains + "Toolbox/.settings.json", 100);
  home.file(jetbrains + "Toolbox/apps/IDEA-U/ch-0/241.1/bin/idea64.exe", 9000);
  home.file(jetbrains + "Toolbox/caches/x", 9000);
  home.file(jetbrains + "2024.1/caches/x", 9000);
  home.file(jetbrains + "consentOptions/accepted", 50);

  auto category = measure({{home.win("Users/ana/AppData/Local/JetBrains"),
                            "JetBrains IDE Caches",
                            CacheTargetMode::IdeSystemFolders,
                            {"caches", "index", "log", "tmp"}}});

  ASSERT_EQ(category.items.size(), 1u);
  // Rows from every IDE are merged into one list sorted largest first, so Rider's 1000 sits
  // between IntelliJ's index and log.
  EXPECT_EQ(rows_of(category.items[0]), (std::vector<Row>{{"IntelliJIdea2024.1\\caches", 5000},
                                                          {"IntelliJIdea2024.1\\index", 4000},
                                                          {"Rider2023.3\\caches", 1000},
                                                          {"IntelliJIdea2024.1\\log", 300},
                                                          {"IntelliJIdea2024.1\\tmp", 200}}));
  // The row's path is the listed folder inside the IDE's system folder.
  EXPECT_EQ(category.items[0].sub_items[0].path, home.win(jetbrains + "IntelliJIdea2024.1/caches"));
  EXPECT_EQ(category.size, 10500u);
}

}  // namespace
}  // namespace kelpa
