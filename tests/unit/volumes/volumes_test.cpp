/*
 * Checks disk status, the volume list and the saved volume selection against fake Windows-style
 * drives over the POSIX platform, with a temporary local data folder. FakeDrives answers drive
 * type, free space and label from a map keyed by exact root strings, and Fixture connects it to a
 * Platform as both its file system and its volumes. Selection tests read back the JSON file the
 * code writes, run two selections over one folder to model two processes, and feed in broken files
 * to check they are set aside.
 */
#ifndef _WIN32
#include "volumes/volumes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/posix/posix_platform.h"
#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::ManualClock;
using testing::MapEnvironment;
using testing::TempDir;

// Drives, labels and free space as a Windows machine would report them.
struct FakeDrive {
  // A drive that is in the map defaults to a fixed disk; a missing label or space reads as not
  // available.
  platform::DriveType type = platform::DriveType::Fixed;
  std::optional<std::string> label;
  std::optional<platform::DiskSpace> space;
};

class FakeDrives final : public testing::NoFiles, public platform::Volumes {
 public:
  std::map<std::string, FakeDrive> drives;
  // Roots are matched as exact strings, so "d:/" finds no drive here; any folding of case or
  // slashes is left to the code under test.
  platform::DriveType drive_type(std::string_view root) const override {
    auto it = drives.find(std::string(root));
    return it == drives.end() ? platform::DriveType::NoRootDir : it->second.type;
  }
  Expected<platform::DiskSpace, platform::IoError> disk_space(std::string_view root) const override {
    auto it = drives.find(std::string(root));
    if (it == drives.end() || !it->second.space) return platform::not_available();
    return *it->second.space;
  }
  Expected<std::string, platform::IoError> volume_label(std::string_view root) const override {
    auto it = drives.find(std::string(root));
    if (it == drives.end() || !it->second.label) return platform::not_available();
    return *it->second.label;
  }
};

struct Fixture {
  TempDir dir;
  MapEnvironment env;
  FakeDrives drives;
  ManualClock clock;
  platform::PosixLocalData local_data{dir.str()};
  // drives serves as both the file system and the volume source; local_data puts the selection
  // file under the temporary folder.
  platform::Platform platform{env, drives, clock, drives, local_data};
  VolumeSelection selection;

  Fixture() {
    // C: has an empty label, while E: has neither a label nor a size, to cover the default name
    // and the zero sizes in the list.
    drives.drives["C:\\"] = {platform::DriveType::Fixed, "", platform::DiskSpace{400, 1000, 500}};
    drives.drives["D:\\"] = {platform::DriveType::Fixed, "Data", platform::DiskSpace{10, 100, 10}};
    drives.drives["E:\\"] = {platform::DriveType::Removable, std::nullopt, std::nullopt};
  }
  std::filesystem::path file() const { return dir.path() / "com.kelpa.app" / "scan_volumes.json"; }
};

TEST(Volumes, DiskStatusCountsUsedFromAllFreeBytes) {
  Fixture f;
  auto status = get_disk_status(f.platform);
  ASSERT_TRUE(status.ok());
  // Used comes out as 500, which is the total of 1000 minus the third value of 500, not minus the
  // free 400; percentageUsed is 500 / 1000 = 50.0.
  EXPECT_EQ(Json(status.value()).dump(), R"({"total":1000,"free":400,"used":500,"percentageUsed":50.0,"purgeable":0})");
  // With the system drive moved to E:, which reports no space and then a zero-sized space, both
  // reads fail with the same message.
  f.env.set("SystemDrive", "E:");
  EXPECT_EQ(get_disk_status(f.platform).error().text, "Failed to read disk status");
  f.drives.drives["E:\\"].space = platform::DiskSpace{0, 0, 0};
  EXPECT_EQ(get_disk_status(f.platform).error().text, "Failed to read disk status");
}

TEST(Volumes, ListsTheStartupDiskFirstThenAttachedDrivesWithTheirNames) {
  Fixture f;
  ASSERT_EQ(set_selected_volumes(f.platform, f.selection, {"d:/"}), "");
  // C: is expected first and selected as the startup disk without being sent; E: with no label is
  // named by its letter alone, and as a removable drive it is external.
  EXPECT_EQ(
      Json(list_volumes(f.platform, f.selection)).dump(),
      R"j([{"path":"C:\\","name":"Local Disk (C:)","isStartup":true,"isExternal":false,"total":1000,"free":400,"selected":true},)j"
      R"j({"path":"D:\\","name":"Data (D:)","isStartup":false,"isExternal":false,"total":100,"free":10,"selected":true},)j"
      R"j({"path":"E:\\","name":"E:","isStartup":false,"isExternal":true,"total":0,"free":0,"selected":false}])j");
}

TEST(Volumes, StoresOnlyAttachedDrivesOtherThanTheSystemDriveAsSent) {
  struct Case {
    std::vector<std::string> sent;
    std::vector<std::string> kept;
    const char* file;
  };
  // Dropped: the system drive in any spelling, paths below a drive root, and drives not attached.
  // Entries that are kept are stored as sent, duplicates included, in two-space-indented JSON.
  const Case cases[] = {
      {{"C:\\", "D:\\Games", "F:\\"}, {}, "[]"},
      {{"d:/"}, {"d:/"}, "[\n  \"d:/\"\n]"},
      {{"D:\\", "D:\\"}, {"D:\\", "D:\\"}, "[\n  \"D:\\\\\",\n  \"D:\\\\\"\n]"},
      {{"E:\\", "c:/"}, {"E:\\"}, "[\n  \"E:\\\\\"\n]"},
  };
  for (const auto& c : cases) {
    Fixture f;
    EXPECT_EQ(set_selected_volumes(f.platform, f.selection, c.sent), "");
    EXPECT_EQ(snapshot_volume_selection(f.selection), c.kept);
    std::ifstream in(f.file());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.file);
    EXPECT_EQ(load_volume_selection(f.platform.local_data, f.selection), c.kept);
  }
}

// Two Kelpa processes on one data folder, each changing the selection its page was shown: a drive
// one chose that the other's page never knew of stays, and one a page drops goes.
TEST(Volumes, AChoiceAnotherProcessStoredSurvivesThisOnesChange) {
  Fixture f;
  VolumeSelection other;
  auto stored = [&] {
    VolumeSelection reader;
    return load_volume_selection(f.platform.local_data, reader);
  };
  ASSERT_EQ(set_selected_volumes(f.platform, f.selection, {"D:\\"}), "");
  ASSERT_EQ(set_selected_volumes(f.platform, other, {"E:\\"}), "");
  // The second save merges in the first selection's D: instead of overwriting it, and leaves the
  // other selection's snapshot the same as the file.
  EXPECT_EQ(stored(), (std::vector<std::string>{"D:\\", "E:\\"}));
  EXPECT_EQ(snapshot_volume_selection(other), stored());
  // Clearing this selection removes only the D: it had chosen; E:, chosen by the other selection,
  // stays.
  ASSERT_EQ(set_selected_volumes(f.platform, f.selection, {}), "");
  EXPECT_EQ(stored(), std::vector<std::string>{"E:\\"});
  EXPECT_EQ(snapshot_volume_selection(f.selection), stored());
}

TEST(Volumes, SelectedExtraRootsAreTheAttachedDrivesInLetterOrder) {
  // Matching ignores case and slash style and accepts "D:", yet each drive appears once and in the
  // attached order; a subfolder selects nothing.
  EXPECT_EQ(keep_selected_roots({"D:\\", "E:\\"}, {"e:/", "D:\\", "D:"}), (std::vector<std::string>{"D:\\", "E:\\"}));
  EXPECT_EQ(keep_selected_roots({"D:\\"}, {"D:\\Games"}), std::vector<std::string>{});
}

TEST(Volumes, SelectedExtraRootsMatchTheSavedSelectionAmongAttachedDrives) {
  TempDir d, e;
  // F: maps to a folder that does not exist, so it does not count as attached; G: is not in the
  // table at all.
  auto drives = platform::DriveTable::parse("D=" + d.str() + ";E=" + e.str() + ";F=/nonexistent-kelpa-drive");
  platform::PosixFileSystem fs(drives);
  MapEnvironment env;
  ManualClock clock;
  platform::Platform p{env, fs, clock};
  VolumeSelection selection;

  EXPECT_TRUE(selected_extra_roots(p, selection).empty());
  selection.roots = {"e:/", "F:\\", "D:\\", "G:\\"};
  EXPECT_EQ(selected_extra_roots(p, selection), (std::vector<std::string>{"D:\\", "E:\\"}));
}

TEST(Volumes, ABrokenSelectionFileGivesAnEmptySelection) {
  // The texts cover a non-string entry, an object, invalid UTF-8, cut-off JSON, and a bare string
  // instead of an array.
  const char* files[] = {R"(["D:\\", 3])", R"({"D:\\": true})", "[\"\xff\"]", "[", R"("D:\\")"};
  for (const char* text : files) {
    Fixture f;
    std::filesystem::create_directories(f.file().parent_path());
    std::ofstream(f.file()) << text;
    EXPECT_TRUE(load_volume_selection(f.platform.local_data, f.selection).empty()) << text;
    // The user's choice is kept beside the file that the next save writes.
    std::string kept = f.file().string() + ".unreadable";
    EXPECT_EQ(f.selection.file.kept_copy(), kept) << text;
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // The broken file is moved aside, not copied, so the next save starts from a fresh file.
    EXPECT_FALSE(std::filesystem::exists(f.file())) << text;
  }
  Fixture missing;
  EXPECT_TRUE(load_volume_selection(missing.platform.local_data, missing.selection).empty());
  // A missing file also gives an empty selection, but nothing is kept aside.
  EXPECT_EQ(missing.selection.file.kept_copy(), "");
}

}  // namespace
}  // namespace kelpa
#else
#include <gtest/gtest.h>

// Reported as skipped on Windows because the drive mapping exists only in the POSIX platform.
TEST(Volumes, OnlyOnPosix) { GTEST_SKIP() << "maps its drives through the POSIX stand-in's drive table"; }
#endif
