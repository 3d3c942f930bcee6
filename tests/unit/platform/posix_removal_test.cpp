// Removal for good and the freedesktop trash on real folders.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_remover.h"
#include "support/fakes.h"

namespace kelpa::platform {
namespace {

namespace fs = std::filesystem;
using kelpa::testing::TempDir;

void write(const fs::path& p, const std::string& text = "data") {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

std::string read(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Drive {
  TempDir dir;
  DriveTable table = DriveTable::parse("T=" + dir.str() + "/t");
  Drive() { fs::create_directories(dir.path() / "t"); }
  fs::path host(const std::string& r) const { return dir.path() / "t" / r; }
};

TEST(PosixFileRemover, WalksFoldersWithoutEverFollowingALink) {
  Drive d;
  write(d.host("cache/a/b/c.bin"));
  write(d.dir.path() / "outside/precious.txt");
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("cache/a/into-outside"));
  fs::create_symlink(d.dir.path() / "outside/precious.txt", d.host("cache/file-link"));
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("top-link"));
  PosixFileRemover remover(d.table);

  EXPECT_EQ(remover.remove_tree("T:\\cache"), std::nullopt);
  EXPECT_EQ(remover.remove_entry("T:\\top-link"), std::nullopt);

  EXPECT_FALSE(fs::exists(d.host("cache")));
  EXPECT_FALSE(fs::is_symlink(d.host("top-link")));
  EXPECT_EQ(read(d.dir.path() / "outside/precious.txt"), "data");
}

TEST(PosixFileRemover, ReChecksTheKindAtRemovalTime) {
  Drive d;
  write(d.host("was-a-file/inside.txt"));
  write(d.dir.path() / "outside/precious.txt");
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("was-a-folder"));
  PosixFileRemover remover(d.table);

  // A folder where a file was expected is not removed as one entry.
  auto refused = remover.remove_entry("T:\\was-a-file");
  ASSERT_TRUE(refused.has_value());
  EXPECT_TRUE(fs::exists(d.host("was-a-file/inside.txt")));
  // A link where a folder was expected goes as the link only.
  EXPECT_EQ(remover.remove_tree("T:\\was-a-folder"), std::nullopt);
  EXPECT_FALSE(fs::is_symlink(d.host("was-a-folder")));
  EXPECT_TRUE(fs::exists(d.dir.path() / "outside/precious.txt"));
}

TEST(PosixFileRemover, FailuresCarryTheWindowsCodeOrTheirKind) {
  Drive d;
  PosixFileRemover remover(d.table);
  struct Case {
    std::string path;
    std::optional<uint32_t> code;
    IoErrorKind kind;
  };
  for (const auto& c : std::vector<Case>{{"T:\\missing.txt", 2, IoErrorKind::NotFound},
                                         {"T:\\no\\such\\folder", 2, IoErrorKind::NotFound},
                                         {"\\\\server\\share\\x", 2, IoErrorKind::NotFound},
                                         {"T:\\", 2, IoErrorKind::NotFound},
                                         {"T:", 2, IoErrorKind::NotFound},
                                         {"T:\\sub\\..", 2, IoErrorKind::NotFound}}) {
    auto failure = remover.remove_tree(c.path);
    ASSERT_TRUE(failure.has_value()) << c.path;
    EXPECT_EQ(failure->code, c.code) << c.path;
    EXPECT_EQ(failure->kind, c.kind) << c.path;
  }
  EXPECT_TRUE(fs::exists(d.host("")));
}

TEST(FreedesktopTrash, MovesWithATrashInfoAndNeverOverwrites) {
  Drive d;
  write(d.host("docs/report 1.txt"), "first");
  FreedesktopTrash trash(d.table, (d.dir.path() / "data/Trash").string());

  EXPECT_EQ(trash.move_to("T:\\docs\\report 1.txt"), std::nullopt);
  write(d.host("docs/report 1.txt"), "second");
  EXPECT_EQ(trash.move_to("T:/docs/report 1.txt"), std::nullopt);

  auto files = d.dir.path() / "data/Trash/files";
  auto info = d.dir.path() / "data/Trash/info";
  EXPECT_FALSE(fs::exists(d.host("docs/report 1.txt")));
  EXPECT_EQ(read(files / "report 1.txt"), "first");
  EXPECT_EQ(read(files / "report 1.txt.2"), "second");
  std::string record = read(info / "report 1.txt.trashinfo");
  std::string expected_path = "Path=" + d.host("docs").string() + "/report%201.txt\n";
  EXPECT_EQ(record.rfind("[Trash Info]\n", 0), 0u) << record;
  EXPECT_NE(record.find(expected_path), std::string::npos) << record;
  EXPECT_NE(record.find("\nDeletionDate="), std::string::npos) << record;
  EXPECT_TRUE(fs::exists(info / "report 1.txt.2.trashinfo"));
}

TEST(FreedesktopTrash, AMoveThatCannotHappenLeavesTheItemAndNoRecord) {
  Drive d;
  FreedesktopTrash trash(d.table, (d.dir.path() / "data/Trash").string());
  EXPECT_TRUE(trash.move_to("T:\\missing.txt").has_value());
  EXPECT_TRUE(trash.move_to("\\\\server\\share\\x").has_value());
  EXPECT_TRUE(trash.move_to("T:\\").has_value());
  EXPECT_TRUE(trash.move_to("T:\\sub\\..").has_value());
  EXPECT_TRUE(fs::exists(d.host("")));
  EXPECT_TRUE(!fs::exists(d.dir.path() / "data/Trash/info") || fs::is_empty(d.dir.path() / "data/Trash/info"));
}

TEST(FreedesktopTrash, CountsSizesAndEmpties) {
  Drive d;
  write(d.host("a.bin"), std::string(5000, 'a'));
  write(d.host("dir/b.bin"), std::string(9000, 'b'));
  write(d.dir.path() / "outside/precious.txt");
  fs::create_directory_symlink(d.dir.path() / "outside", d.host("dir/link"));
  FreedesktopTrash trash(d.table, (d.dir.path() / "data/Trash").string());

  EXPECT_EQ(trash.query()->items, 0u);
  EXPECT_EQ(trash.empty()->code, kHresultUnexpected);
  ASSERT_EQ(trash.move_to("T:\\a.bin"), std::nullopt);
  ASSERT_EQ(trash.move_to("T:\\dir"), std::nullopt);

  auto info = trash.query();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->items, 2u);
  EXPECT_GE(info->size, 14000u);
  EXPECT_EQ(trash.empty(), std::nullopt);
  EXPECT_EQ(trash.query()->items, 0u);
  EXPECT_TRUE(fs::is_empty(d.dir.path() / "data/Trash/info"));
  EXPECT_TRUE(fs::exists(d.dir.path() / "outside/precious.txt"));
}

}  // namespace
}  // namespace kelpa::platform
#endif
