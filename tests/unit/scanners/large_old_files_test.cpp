// Large and old files below the user's folders: the size and age thresholds, the depth limit, the
// names never entered, and each file listed once however many roots reach it.
#include "scanners/user_files/large_old_files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scanners/user_files/user_roots.h"
#include "support/big_files.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::FixtureHome;

constexpr uint64_t kNow = 1'700'000'000;
const std::string kDocuments = "Users/ana/Documents/";

// An allocated file of `length` bytes last touched `age` seconds before kNow.
void sized(FixtureHome& home, const std::string& relative, uint64_t length, uint64_t age) {
  testing::allocated_file(home.host(relative), length);
  testing::set_file_times(home.host(relative), kNow - age, kNow - age);
}

std::vector<std::string> names(const FileCategory& category) {
  std::vector<std::string> out;
  for (const auto& entry : category.items) out.push_back(entry.name);
  return out;
}

std::pair<FileCategory, FileCategory> scan(FixtureHome& home, bool skip_node_modules = false) {
  return scan_large_old_files(home.platform.fs, user_roots(home.platform, home.home), kNow, home.progress,
                              skip_node_modules);
}

TEST(LargeOldFiles, SortsFilesBySizeAndAge) {
  FixtureHome home;
  sized(home, kDocuments + "large-new.bin", kLargeFileMinimum, 0);
  sized(home, kDocuments + "below-large-old.bin", kLargeFileMinimum - 1, kOldFileAge);
  sized(home, kDocuments + "below-large-barely-old.bin", kLargeFileMinimum - 1, kOldFileAge - 1);
  sized(home, "Users/ana/Desktop/smallest-old.bin", kOldFileMinimum, kOldFileAge + 1000);
  sized(home, kDocuments + "too-small.bin", kOldFileMinimum - 1, 10 * kOldFileAge);
  sized(home, "Users/ana/Downloads/largest.bin", kLargeFileMinimum + 5, 10 * kOldFileAge);
  auto [large, old] = scan(home);
  EXPECT_EQ(names(large), (std::vector<std::string>{"largest.bin", "large-new.bin"}));
  EXPECT_EQ(large.size, 2 * kLargeFileMinimum + 5);
  EXPECT_EQ(names(old), (std::vector<std::string>{"below-large-old.bin", "smallest-old.bin"}));
  EXPECT_EQ(old.size, kLargeFileMinimum - 1 + kOldFileMinimum);
  const FileEntry& entry = old.items[1];
  EXPECT_EQ(entry.path, home.home + "\\Desktop\\smallest-old.bin");
  EXPECT_EQ(entry.type, "file");
  EXPECT_EQ(entry.atime, kNow - kOldFileAge - 1000);
  EXPECT_EQ(entry.mtime, kNow - kOldFileAge - 1000);
}

TEST(LargeOldFiles, ReadsFourFoldersDeepAndSkipsHiddenAppDataAndOptionallyDependencies) {
  FixtureHome home;
  sized(home, kDocuments + "a/b/c/d/at-four.bin", kLargeFileMinimum, 0);
  sized(home, kDocuments + "a/b/c/d/e/at-five.bin", kLargeFileMinimum, 0);
  sized(home, kDocuments + "AppData/skipped.bin", kLargeFileMinimum, 0);
  sized(home, "Users/ana/Desktop/appdata/walked.bin", kLargeFileMinimum, 0);
  sized(home, kDocuments + ".hidden/skipped.bin", kLargeFileMinimum, 0);
  sized(home, kDocuments + "node_modules/dependency.bin", kLargeFileMinimum, 0);
  auto with_dependencies = names(scan(home).first);
  std::sort(with_dependencies.begin(), with_dependencies.end());
  EXPECT_EQ(with_dependencies, (std::vector<std::string>{"at-four.bin", "dependency.bin", "walked.bin"}));
  auto without = names(scan(home, true).first);
  std::sort(without.begin(), without.end());
  EXPECT_EQ(without, (std::vector<std::string>{"at-four.bin", "walked.bin"}));
}

TEST(LargeOldFiles, ShowsEachFolderItEntersAndStopsOnCancel) {
  FixtureHome home;
  sized(home, kDocuments + "videos/film.bin", kLargeFileMinimum, 0);
  home.clock.mono += kProgressThrottleNs + 1;
  scan(home);
  auto progress = home.sink.payloads("scan-progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress[0]["path"], home.home + "\\Documents\\videos");
  EXPECT_EQ(progress[0]["bytesScanned"], 0);
  home.cancel = true;
  auto [large, old] = scan(home);
  EXPECT_TRUE(large.items.empty());
}

TEST(LargeOldFiles, ListsAFileOnceWhateverReachesItTwice) {
  FixtureHome home;
  sized(home, kDocuments + "film.bin", kLargeFileMinimum, 0);
  // OneDrive's Desktop and Documents are the home's own, spelt differently.
  std::string other_spelling = home.home + "/";
  std::replace(other_spelling.begin(), other_spelling.end(), '\\', '/');
  home.env.set("OneDrive", other_spelling);
  EXPECT_EQ(user_roots(home.platform, home.home).size(), 3u);
  auto [large, old] = scan(home);
  EXPECT_EQ(names(large), (std::vector<std::string>{"film.bin"}));
#ifndef _WIN32
  // A hard link is the same file under a second name.
  home.folder("Users/ana/Desktop");
  std::filesystem::create_hard_link(home.host(kDocuments + "film.bin"), home.host("Users/ana/Desktop/copy.bin"));
  EXPECT_EQ(scan(home).first.items.size(), 1u);
#endif
}

// A name that is not UTF-8 would read as its twin spelled with U+FFFD: it is never listed. The pass
// hears of it when it would have been, or when a folder holds it whose files could be listed only
// under its name.
TEST(LargeOldFiles, ANameThatDoesNotConvertIsNeverListedAndSaidWhenItWouldHaveBeen) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16; their unpaired surrogates are covered by the hostile-path table";
#endif
  struct Case {
    std::string relative;
    uint64_t length;
    uint64_t age;
    bool said;
  };
  const Case cases[] = {
      {"large\xff.bin", kLargeFileMinimum, 0, true}, {"old\xff.bin", kOldFileMinimum, kOldFileAge, true},
      {"new\xff.bin", kOldFileMinimum, 0, false},    {"small\xff.bin", kOldFileMinimum - 1, kOldFileAge, false},
      {"folder\xff/small.bin", 1, 0, true},
  };
  for (const auto& c : cases) {
    FixtureHome home;
    sized(home, kDocuments + c.relative, c.length, c.age);
    auto [large, old] = scan(home);
    EXPECT_TRUE(large.items.empty()) << c.relative;
    EXPECT_TRUE(old.items.empty()) << c.relative;
    EXPECT_EQ(home.progress.met_unshown(), c.said) << c.relative;
  }
}

#ifndef _WIN32
TEST(UserRoots, DropsAFolderThatAnEarlierOneAlreadyNames) {
  FixtureHome home;
  home.folder("Users/ana/Desktop");
  home.folder("Users/ana/Documents");
  home.folder("Cloud/Documents");
  std::filesystem::create_directory_symlink(home.host("Users/ana/Desktop"), home.host("Cloud/Desktop"));
  home.env.set("OneDrive", home.win("Cloud"));
  EXPECT_EQ(user_roots(home.platform, home.home),
            (std::vector<std::string>{home.home + "\\Downloads", home.home + "\\Desktop", home.home + "\\Documents",
                                      home.win("Cloud") + "\\Documents"}));
  // Missing folders have no identity: only another spelling of the same path is dropped.
  EXPECT_EQ(distinct_folders(home.fs, {"C:\\gone\\x", "c:/gone/x/", "C:\\gone\\y"}),
            (std::vector<std::string>{"C:\\gone\\x", "C:\\gone\\y"}));
}
#endif

}  // namespace
}  // namespace kelpa
