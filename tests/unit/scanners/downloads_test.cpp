// Stale downloads: three age bands of files nobody has opened or changed for at least 90 days,
// below 50 MiB on disk, found below Downloads without entering hidden folders or links.
#include "scanners/user_files/downloads.h"

#include <gtest/gtest.h>

#include "support/big_files.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::FixtureHome;

// Fixed scan time in seconds. Every file time is set relative to it, so ages in the tests are
// exact.
constexpr uint64_t kNow = 1'700'000'000;
constexpr uint64_t kDay = 86'400;
// Downloads below the fixture root; the expected item paths show home.home as the Windows form of
// Users/ana.
const std::string kDownloads = "Users/ana/Downloads/";

// A small file last opened and last changed `age` seconds before kNow.
void aged(FixtureHome& home, const std::string& relative, uint64_t age, size_t bytes = 1000) {
  home.file(kDownloads + relative, bytes);
  // Both times get the same age. The second argument is the access time and the third the write
  // time, the order the test that sets them apart relies on.
  testing::set_file_times(home.host(kDownloads + relative), kNow - age, kNow - age);
}

std::vector<std::string> names_in(const ScanItem& item) {
  std::vector<std::string> names;
  for (const auto& row : item.sub_items) names.push_back(row.name);
  return names;
}

// Bands start at 90 days (7,776,000 s), 365 days (31,536,000 s) and 730 days (63,072,000 s). One
// second short of each edge stays in the band below, an age of 0 falls in no band, and band 2 has
// no upper end, as 20,000 days shows.
TEST(Downloads, PutsEachAgeIntoItsBand) {
  struct Case {
    uint64_t age;
    std::optional<size_t> band;
  };
  const std::vector<Case> cases = {
      {7'775'999, std::nullopt}, {7'776'000, 0},  {31'535'999, 0},   {31'536'000, 1},
      {63'071'999, 1},           {63'072'000, 2}, {0, std::nullopt}, {20'000 * kDay, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(download_band(c.age), c.band) << c.age;
}

// a.zip (100 days, 2000 bytes) and b.pdf (200 days, 5000 bytes) share band 0 and are listed larger
// first, for 7000. c.iso, 800 days old in a subfolder, forms the 2+ years item. fresh.txt at 10
// days is left out, and no file falls in band 1, so two items total 10000.
TEST(Downloads, GroupsOldFilesIntoNamedBandsLargestFirst) {
  FixtureHome home;
  aged(home, "a.zip", 100 * kDay, 2000);
  aged(home, "b.pdf", 200 * kDay, 5000);
  aged(home, "sub/c.iso", 800 * kDay, 3000);
  aged(home, "fresh.txt", 10 * kDay);
  auto category = scan_downloads(home.platform.fs, home.home, kNow, home.progress);
  ASSERT_EQ(category.items.size(), 2u);
  const ScanItem& recent = category.items[0];
  // The title carries the file count, plural here and "1 file" for the other item.
  EXPECT_EQ(recent.category_name, "Downloads not touched in 3-12 months (2 files)");
  EXPECT_EQ(names_in(recent), (std::vector<std::string>{"b.pdf", "a.zip"}));
  EXPECT_EQ(recent.path, home.home + "\\Downloads");
  EXPECT_EQ(recent.size, 7000u);
  EXPECT_EQ(recent.reclaim, Reclaim::Judgment);
  EXPECT_EQ(recent.explanation, std::string(kDownloadsExplanation));
  // Rows keep each file's full path, folders below Downloads included.
  EXPECT_EQ(recent.sub_items[0].path, home.home + "\\Downloads\\b.pdf");
  EXPECT_EQ(recent.sub_items[0].type, "file");
  EXPECT_EQ(category.items[1].category_name, "Downloads not touched in 2+ years (1 file)");
  EXPECT_EQ(category.items[1].sub_items[0].path, home.home + "\\Downloads\\sub\\c.iso");
  EXPECT_EQ(category.size, 10000u);
}

// Age comes from the later of the two times. A file opened a week ago, or one written a day ago,
// is younger than 90 days although its other time is three years old. Times after kNow also leave
// the file out.
TEST(Downloads, CountsTheLaterOfAccessAndWriteTimes) {
  FixtureHome home;
  aged(home, "opened-last-week.zip", 3 * 365 * kDay);
  testing::set_file_times(home.host(kDownloads + "opened-last-week.zip"), kNow - 7 * kDay, kNow - 3 * 365 * kDay);
  aged(home, "written-recently.zip", 3 * 365 * kDay);
  testing::set_file_times(home.host(kDownloads + "written-recently.zip"), kNow - 3 * 365 * kDay, kNow - kDay);
  aged(home, "from-the-future.zip", 0);
  testing::set_file_times(home.host(kDownloads + "from-the-future.zip"), kNow + 400 * kDay, kNow + 400 * kDay);
  EXPECT_TRUE(scan_downloads(home.platform.fs, home.home, kNow, home.progress).items.empty());
}

// allocated_file gives the file its size on disk. A file of exactly kLargestDownload bytes is
// still listed here, while one byte more is left out.
TEST(Downloads, LeavesFilesOfFiftyMebibytesOnDiskToTheLargeFiles) {
  FixtureHome home;
  testing::allocated_file(home.host(kDownloads + "just-below.bin"), kLargestDownload);
  testing::allocated_file(home.host(kDownloads + "fifty.bin"), kLargestDownload + 1);
  for (const char* name : {"just-below.bin", "fifty.bin"}) {
    testing::set_file_times(home.host(kDownloads + name), kNow - 100 * kDay, kNow - 100 * kDay);
  }
  auto category = scan_downloads(home.platform.fs, home.home, kNow, home.progress);
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(names_in(category.items[0]), (std::vector<std::string>{"just-below.bin"}));
  EXPECT_EQ(category.size, kLargestDownload);
}

// A folder or file whose name starts with a dot is skipped. sixteen nests d0 to d15, so
// at-sixteen.zip sits sixteen folders down and is found, while the extra folder d16 puts
// at-seventeen.zip out of reach.
TEST(Downloads, NeverEntersHiddenFoldersOrGoesTooDeep) {
  FixtureHome home;
  const uint64_t old = 400 * kDay;
  aged(home, ".cache/hidden-folder.zip", old);
  aged(home, ".hidden.zip", old);
  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen.append("d").append(std::to_string(i)).append("/");
  aged(home, sixteen + "at-sixteen.zip", old);
  aged(home, sixteen + "d16/at-seventeen.zip", old);
  auto category = scan_downloads(home.platform.fs, home.home, kNow, home.progress);
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(names_in(category.items[0]), (std::vector<std::string>{"at-sixteen.zip"}));
}

// The two empty files fill band 1 with 0 bytes, which gives no item. Only the 10-byte band 0 item
// remains.
TEST(Downloads, ABandOfEmptyFilesGivesNoItem) {
  FixtureHome home;
  aged(home, "empty-1", 400 * kDay, 0);
  aged(home, "empty-2", 400 * kDay, 0);
  aged(home, "three-months.txt", 100 * kDay, 10);
  auto category = scan_downloads(home.platform.fs, home.home, kNow, home.progress);
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(category.items[0].category_name, "Downloads not touched in 3-12 months (1 file)");
}

TEST(Downloads, AMissingFolderOrACancelledScanGivesNothing) {
  FixtureHome home;
  // This first call runs before any Downloads folder exists.
  EXPECT_EQ(scan_downloads(home.platform.fs, home.home, kNow, home.progress).items.size(), 0u);
  aged(home, "old.zip", 400 * kDay);
  home.cancel = true;
  auto category = scan_downloads(home.platform.fs, home.home, kNow, home.progress);
  EXPECT_TRUE(category.items.empty());
  EXPECT_EQ(category.size, 0u);
}

#ifndef _WIN32
// Without an error_code this overload throws if the link cannot be made, so the test is kept off
// Windows. The link's target holds a 400-day-old file that would be listed if the link were
// followed.
TEST(Downloads, NeverFollowsALinkInsideDownloads) {
  FixtureHome home;
  home.file("Users/ana/Elsewhere/old.zip", 1000);
  testing::set_file_times(home.host("Users/ana/Elsewhere/old.zip"), kNow - 400 * kDay, kNow - 400 * kDay);
  home.folder(kDownloads);
  std::filesystem::create_directory_symlink(home.host("Users/ana/Elsewhere"), home.host(kDownloads + "linked"));
  EXPECT_TRUE(scan_downloads(home.platform.fs, home.home, kNow, home.progress).items.empty());
}
#endif

}  // namespace
}  // namespace kelpa
