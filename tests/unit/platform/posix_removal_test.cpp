// Removal for good and the freedesktop trash on real folders.
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_remover.h"
#include "support/deep_folder.h"
#include "support/fakes.h"

namespace kelpa::platform {
namespace {

namespace fs = std::filesystem;
using kelpa::testing::TempDir;

// Writes text to a file, creating its folders first. The default "data" is the text that later
// checks on files outside the drive compare against.
void write(const fs::path& p, const std::string& text = "data") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// Returns the whole content of the file, or an empty string if it cannot be opened.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A temp folder with drive C mapped to its c subfolder and T to its t subfolder. host turns a path
// relative to T into a host path.
struct Drive {
  TempDir dir;
  // C: too is mapped, so a folder beside the drives lies on no drive at all.
  DriveTable table = DriveTable::parse("C=" + dir.str() + "/c;T=" + dir.str() + "/t");
  // Only t is created; c need not exist for its mapping to count.
  Drive() { fs::create_directories(dir.path() / "t"); }
  fs::path host(const std::string& r) const { return dir.path() / "t" / r; }
};

// Holds a path for removal. A failed hold counts as a test failure and returns null, so the
// caller's ASSERT_TRUE stops the test.
std::unique_ptr<HeldEntry> held(PosixFileRemover& remover, std::string_view path) {
  auto result = remover.hold(path);
  EXPECT_TRUE(result.ok()) << path;
  return result ? std::move(*result) : nullptr;
}

// Declaration order matters: trash and remover both use the drive's table. The bin lies in the
// temp folder's data folder, which is on no drive.
struct Tree {
  Drive d;
  FreedesktopTrash trash{d.table, (d.dir.path() / "data/Trash").string()};
  PosixFileRemover remover{d.table, trash};
};

TEST(PosixFileRemover, WalksFoldersWithoutEverFollowingALink) {
  Tree t;
  Drive& d = t.d;
  write(d.host("cache/a/b/c.bin"), std::string(5000, 'c'));
  write(d.dir.path() / "outside/precious.txt");
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("cache/a/into-outside"));
  fs::create_symlink(d.dir.path() / "outside/precious.txt", d.host("cache/file-link"));
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("top-link"));
  fs::create_symlink(d.dir.path() / "nowhere", d.host("dangling"));
  fs::create_symlink("looping", d.host("looping"));
  struct stat st;
  // The block count is read before removal, because removed bytes are booked as the smaller of
  // blocks times 512 and the length. For example, 16 blocks for 5000 bytes give min(8192, 5000) =
  // 5000.
  ASSERT_EQ(::stat(d.host("cache/a/b/c.bin").c_str(), &st), 0);

  // cache holds a link to the outside folder and a link to a file there. Both must go as links,
  // leaving their targets in place.
  auto cache = held(t.remover, "T:\\cache");
  ASSERT_TRUE(cache);
  Removal removed = cache->remove(true);
  EXPECT_EQ(removed.failure, std::nullopt);
  EXPECT_EQ(removed.bytes, std::min<uint64_t>(st.st_blocks * 512, 5000));
  // These links lie at the top of the drive: one to a folder, one to nothing, and one to itself.
  // Each is held and removed as the link.
  for (const char* link : {"T:\\top-link", "T:\\dangling", "T:\\looping"}) {
    auto entry = held(t.remover, link);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->metadata().ok()) << link;
    EXPECT_TRUE(entry->metadata()->is_name_surrogate()) << link;
    EXPECT_EQ(entry->remove(false).failure, std::nullopt) << link;
  }

  EXPECT_FALSE(fs::exists(d.host("cache")));
  for (const char* link : {"top-link", "dangling", "looping"}) EXPECT_FALSE(fs::is_symlink(d.host(link))) << link;
  // precious.txt was reachable through two links, yet it keeps its text.
  EXPECT_EQ(read(d.dir.path() / "outside/precious.txt"), "data");
}

TEST(PosixFileRemover, TheRealPathIsWhereTheOpenFolderLies) {
  Tree t;
  Drive& d = t.d;
  write(d.host("real/x.txt"));
  write(d.dir.path() / "outside/x.txt");
  fs::create_directory_symlink(d.host("real"), d.host("inside-link"));
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("outside-link"));
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("real/x-link"));

  // Links on the way to the last name are followed, so the path through inside-link comes back as
  // its real place under real.
  EXPECT_EQ(held(t.remover, "T:\\inside-link\\x.txt")->real_path(), "T:\\real\\x.txt");
  // The last name is never followed: a link is where the link lies.
  EXPECT_EQ(held(t.remover, "T:\\real\\x-link")->real_path(), "T:\\real\\x-link");
  // A place on no drive has no Windows path.
  EXPECT_EQ(held(t.remover, "T:\\outside-link\\x.txt")->real_path(), "");
}

TEST(PosixFileRemover, ASwapAfterTheHoldChangesNothing) {
  Tree t;
  Drive& d = t.d;
  write(d.host("par/victim/v.txt"));
  write(d.dir.path() / "outside/victim/precious.txt");
  auto entry = held(t.remover, "T:\\par\\victim");
  ASSERT_TRUE(entry);
  // After the hold, the parent is renamed and a link to the outside folder is put where it was.
  fs::rename(d.host("par"), d.host("par-moved"));
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("par"));

  // Removal acts on the folder the hold found, now under par-moved, not on what the path names
  // now.
  EXPECT_EQ(entry->remove(true).failure, std::nullopt);

  EXPECT_FALSE(fs::exists(d.host("par-moved/victim")));
  EXPECT_EQ(read(d.dir.path() / "outside/victim/precious.txt"), "data");
}

TEST(PosixFileRemover, ReChecksTheKindAtRemovalTime) {
  Tree t;
  Drive& d = t.d;
  write(d.host("was-a-file"));
  write(d.dir.path() / "outside/precious.txt");
  fs::create_directories(d.host("was-a-folder"));
  auto file = held(t.remover, "T:\\was-a-file");
  auto folder = held(t.remover, "T:\\was-a-folder");
  // Between hold and removal, the file becomes a folder and the folder becomes a link to the
  // outside folder.
  fs::remove(d.host("was-a-file"));
  write(d.host("was-a-file/inside.txt"));
  fs::remove(d.host("was-a-folder"));
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("was-a-folder"));

  // A folder where a file was expected is not removed as one entry; a link where a folder was
  // expected goes as the link only.
  EXPECT_TRUE(file->remove(false).failure.has_value());
  EXPECT_EQ(folder->remove(true).failure, std::nullopt);
  // The failed removal left the new folder and its file in place.
  EXPECT_TRUE(fs::exists(d.host("was-a-file/inside.txt")));
  EXPECT_FALSE(fs::is_symlink(d.host("was-a-folder")));
  EXPECT_TRUE(fs::exists(d.dir.path() / "outside/precious.txt"));
}

TEST(PosixFileRemover, ADeepFolderGoesWithoutADescriptorPerLevel) {
  Tree t;
  kelpa::testing::make_deep_folder(t.d.host("deep"), 1000);
  auto entry = held(t.remover, "T:\\deep");
  ASSERT_TRUE(entry);
  // The cap on open files is set after the hold, so only the removal runs under 64 descriptors,
  // far fewer than the tree's 1000 levels.
  kelpa::testing::OpenFileLimit limit(64);
  Removal removed = entry->remove(true);
  // The streamed description is evaluated only when the check fails, that is, only when failure
  // holds a value.
  EXPECT_EQ(removed.failure, std::nullopt) << removed.failure->description;
  EXPECT_GT(removed.bytes, 0u);
  EXPECT_FALSE(fs::exists(t.d.host("deep")));
}

TEST(PosixFileRemover, FailuresCarryTheWindowsCodeOrTheirKind) {
  Tree t;
  write(t.d.host("file.txt"));
  struct Case {
    std::string path;
    std::optional<uint32_t> code;
    IoErrorKind kind;
  };
  // A missing folder on the way and a path running through a regular file give different Windows
  // codes, 2 and 3. A share, the drive root with or without its separator, and a path ending in ..
  // cannot be held at all.
  for (const auto& c : std::vector<Case>{{"T:\\no\\such\\folder", 2, IoErrorKind::NotFound},
                                         {"T:\\file.txt\\inside", 3, IoErrorKind::NotFound},
                                         {"\\\\server\\share\\x", 2, IoErrorKind::NotFound},
                                         {"T:\\", 2, IoErrorKind::NotFound},
                                         {"T:", 2, IoErrorKind::NotFound},
                                         {"T:\\sub\\..", 2, IoErrorKind::NotFound}}) {
    auto result = t.remover.hold(c.path);
    ASSERT_FALSE(result.ok()) << c.path;
    EXPECT_EQ(result.error().code, c.code) << c.path;
    EXPECT_EQ(result.error().kind, c.kind) << c.path;
  }
  // A missing last name can still be held; its absence shows only when the entry is read or
  // removed.
  auto missing = held(t.remover, "T:\\missing.txt");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->metadata().error().kind, IoErrorKind::NotFound);
  auto failure = missing->remove(false).failure;
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code, 2u);
  // None of these attempts removed the drive folder itself.
  EXPECT_TRUE(fs::exists(t.d.host("")));
}

TEST(FreedesktopTrash, MovesWithATrashInfoAndNeverOverwrites) {
  Drive d;
  write(d.host("docs/report 1.txt"), "first");
  FreedesktopTrash trash(d.table, (d.dir.path() / "data/Trash").string());

  // A second item of the same name gets ".2" added to its name, in files and in its record, so the
  // first is never overwritten. The forward-slash spelling is accepted as well.
  EXPECT_EQ(trash.move_to("T:\\docs\\report 1.txt", 0), std::nullopt);
  write(d.host("docs/report 1.txt"), "second");
  EXPECT_EQ(trash.move_to("T:/docs/report 1.txt", 0), std::nullopt);

  auto files = d.dir.path() / "data/Trash/files";
  auto info = d.dir.path() / "data/Trash/info";
  EXPECT_FALSE(fs::exists(d.host("docs/report 1.txt")));
  EXPECT_EQ(read(files / "report 1.txt"), "first");
  EXPECT_EQ(read(files / "report 1.txt.2"), "second");
  std::string record = read(info / "report 1.txt.trashinfo");
  // The record's Path is the host path, with the space written as %20.
  std::string expected_path = "Path=" + d.host("docs").string() + "/report%201.txt\n";
  EXPECT_EQ(record.rfind("[Trash Info]\n", 0), 0u) << record;
  EXPECT_NE(record.find(expected_path), std::string::npos) << record;
  EXPECT_NE(record.find("\nDeletionDate="), std::string::npos) << record;
  EXPECT_TRUE(fs::exists(info / "report 1.txt.2.trashinfo"));
}

TEST(FreedesktopTrash, AMoveThatCannotHappenLeavesTheItemAndNoRecord) {
  Drive d;
  FreedesktopTrash trash(d.table, (d.dir.path() / "data/Trash").string());
  // A missing item, a share, a drive root and a path ending in .. are all refused. None of them
  // touches the drive folder or leaves a record.
  EXPECT_TRUE(trash.move_to("T:\\missing.txt", 0).has_value());
  EXPECT_TRUE(trash.move_to("\\\\server\\share\\x", 0).has_value());
  EXPECT_TRUE(trash.move_to("T:\\", 0).has_value());
  EXPECT_TRUE(trash.move_to("T:\\sub\\..", 0).has_value());
  EXPECT_TRUE(fs::exists(d.host("")));
  // The info folder may not have been created at all.
  EXPECT_TRUE(!fs::exists(d.dir.path() / "data/Trash/info") || fs::is_empty(d.dir.path() / "data/Trash/info"));
}

TEST(FreedesktopTrash, CountsSizesAndEmpties) {
  Drive d;
  write(d.host("a.bin"), std::string(5000, 'a'));
  write(d.host("dir/b.bin"), std::string(9000, 'b'));
  write(d.dir.path() / "outside/precious.txt");
  // dir holds a link to the outside folder, and emptying must remove it without following it.
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("dir/link"));
  FreedesktopTrash trash(d.table, (d.dir.path() / "data/Trash").string());

  EXPECT_EQ(trash.query()->items, 0u);
  // An empty bin reports zero items, and emptying it is an error with code kHresultUnexpected.
  EXPECT_EQ(trash.empty()->code, kHresultUnexpected);
  ASSERT_EQ(trash.move_to("T:\\a.bin", 0), std::nullopt);
  ASSERT_EQ(trash.move_to("T:\\dir", 0), std::nullopt);

  auto info = trash.query();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->items, 2u);
  // The two items are a.bin and the folder dir, whose size takes in b.bin, so the check asks for
  // at least 5000 + 9000 bytes.
  EXPECT_GE(info->size, 14000u);
  EXPECT_EQ(trash.empty(), std::nullopt);
  EXPECT_EQ(trash.query()->items, 0u);
  EXPECT_TRUE(fs::is_empty(d.dir.path() / "data/Trash/info"));
  EXPECT_TRUE(fs::exists(d.dir.path() / "outside/precious.txt"));
}

// A tree deeper than the open-file limit and than any stack a walk by recursion could use: the bin
// measures it to the bottom and empties it, one folder open at a time.
TEST(FreedesktopTrash, MeasuresAndEmptiesATreeFifteenThousandLevelsDeep) {
  Drive d;
  FreedesktopTrash trash(d.table, (d.dir.path() / "data/Trash").string());
  // The item is laid out by hand as a move would leave it: the tree in files and a matching record
  // in info.
  kelpa::testing::make_deep_folder(d.dir.path() / "data/Trash/files/deep", 15000);
  write(d.dir.path() / "data/Trash/info/deep.trashinfo", "[Trash Info]\nPath=/deep\n");
  // info needs a value before the block that assigns it; query's result replaces the empty
  // RecycleBinInfo.
  Expected<RecycleBinInfo, IoError> info = RecycleBinInfo{};
  std::optional<IoError> emptied;
  {
    // The open-file cap holds only inside this block, so the checks below run without it.
    kelpa::testing::OpenFileLimit limit(64);
    info = trash.query();
    emptied = trash.empty();
  }
  ASSERT_TRUE(info);
  EXPECT_EQ(info->items, 1u);
  EXPECT_EQ(info->size, 6u);  // "bottom"
  EXPECT_EQ(emptied, std::nullopt);
  EXPECT_TRUE(fs::is_empty(d.dir.path() / "data/Trash/files"));
  EXPECT_TRUE(fs::is_empty(d.dir.path() / "data/Trash/info"));
}

// The bin counts a file's blocks but never more than its length, as the clean books what it moves
// there: fifty one-byte files are fifty bytes, not fifty blocks.
TEST(FreedesktopTrash, MeasuresWhatTheCleanBooks) {
  Tree t;
  // Fifty one-byte files in one folder, plus one single file.
  for (int i = 0; i < 50; ++i) write(t.d.host("ones/" + std::to_string(i)), "1");
  write(t.d.host("one.txt"), "1");
  for (const char* path : {"T:\\ones", "T:\\one.txt"}) {
    auto entry = held(t.remover, path);
    ASSERT_TRUE(entry);
    ASSERT_EQ(entry->move_to_recycle_bin(0), std::nullopt);
    // The folder books 50 bytes and the single file 1, one byte for each file.
    EXPECT_EQ(entry->moved_size(), path == std::string("T:\\ones") ? 50u : 1u) << path;
  }
  // The bin's total is the sum of both moves: 50 + 1 = 51.
  EXPECT_EQ(t.trash.query()->size, 51u);
}

// What already lies in the bin, by any spelling, is not moved into it again: it would be booked
// twice and leave its record behind.
TEST(FreedesktopTrash, NothingInTheBinIsMovedIntoItAgain) {
  Drive d;
  // Here the bin lies inside drive T, so its contents have Windows paths that can be passed to
  // move_to.
  FreedesktopTrash trash(d.table, d.host("data/Trash").string());
  write(d.host("a.txt"), "canary");
  ASSERT_EQ(trash.move_to("T:\\a.txt", 0), std::nullopt);
  // The link gives the bin a second spelling.
  fs::create_directory_symlink(d.host("data/Trash"), d.host("trash-link"));
  // Each of these is refused, whether it is named directly or through the link: an item in files,
  // its record in info, the files folder, and the bin itself.
  for (const char* path : {"T:\\data\\Trash\\files\\a.txt", "T:\\trash-link\\files\\a.txt",
                           "T:\\data\\Trash\\info\\a.txt.trashinfo", "T:\\data\\Trash\\files", "T:\\data\\Trash"}) {
    auto refused = trash.move_to(path, 0);
    ASSERT_TRUE(refused.has_value()) << path;
    EXPECT_EQ(refused->description, "it is in the Recycle Bin already") << path;
  }
  EXPECT_EQ(read(d.host("data/Trash/files/a.txt")), "canary");
  std::vector<std::string> records;
  // The info folder still holds only the one record from the first move.
  for (const auto& entry : fs::directory_iterator(d.host("data/Trash/info"))) {
    records.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(records, std::vector<std::string>{"a.txt.trashinfo"});
}

}  // namespace
}  // namespace kelpa::platform
#endif
