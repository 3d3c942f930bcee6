/*
 * Checks PosixEnvironment and PosixFileSystem against drive tables that point a letter at a
 * folder. The environment must tell unset names from empty ones and derive USERPROFILE from HOME.
 * Listings must give each entry's kind, follow no links, and report drive types. Reads must tell a
 * missing path from one whose state cannot be decided.
 */
#ifndef _WIN32
#include "platform/posix/posix_platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/fakes.h"

namespace kelpa::platform {
namespace {

using kelpa::testing::TempDir;

TEST(PosixEnvironment, TellsUnsetEmptyAndSetApartAndDerivesUserProfile) {
  auto table = DriveTable::parse("H=/home");
  PosixEnvironment env(table);
  ::setenv("KELPA_TEST_EMPTY", "", 1);
  ::setenv("KELPA_TEST_SET", "v", 1);
  ::setenv("KELPA_TEST_BAD", "\xff", 1);
  ::unsetenv("KELPA_TEST_UNSET");
  EXPECT_EQ(env.var("KELPA_TEST_EMPTY"), "");
  EXPECT_EQ(env.var("KELPA_TEST_SET"), "v");
  // A value holding a lone 0xff byte reads as nullopt, the same as an unset name, while an empty
  // value stays an empty string.
  EXPECT_EQ(env.var("KELPA_TEST_BAD"), std::nullopt);
  EXPECT_EQ(env.var("KELPA_TEST_UNSET"), std::nullopt);

  // The value is copied out before unsetenv, which may free the text that getenv pointed at.
  const char* saved = std::getenv("USERPROFILE");
  std::string saved_value = saved ? saved : "";
  ::unsetenv("USERPROFILE");
  ::setenv("HOME", "/home/ana", 1);
  // With USERPROFILE unset, HOME's /home/ana goes through the table's H=/home entry and comes out
  // as H:\ana.
  EXPECT_EQ(env.var("USERPROFILE"), "H:\\ana");
  if (saved) ::setenv("USERPROFILE", saved_value.c_str(), 1);
}

TEST(PosixFileSystem, ListsEntriesWithTheirKindFromOneCall) {
  TempDir dir;
  auto table = DriveTable::parse("T=" + dir.str());
  PosixFileSystem fs(table);
  std::filesystem::create_directory(dir.path() / "sub");
  std::ofstream(dir.path() / "file.bin") << std::string(5000, 'x');
  std::filesystem::create_directory_symlink(dir.path() / "sub", dir.path() / "link");

  std::map<std::string, DirEntry> seen;
  ASSERT_FALSE(fs.list_dir("T:\\", [&](const DirEntry& e) { seen[e.name] = e; }));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen["sub"].is_directory());
  EXPECT_FALSE(seen["sub"].is_name_surrogate());
  EXPECT_EQ(seen["file.bin"].length, 5000u);
  EXPECT_FALSE(seen["file.bin"].is_directory());
  // On disk the 5000 bytes take at least 4096 allocated bytes.
  EXPECT_GE(*seen["file.bin"].allocated, 4096u);
  // A link to a folder lists as a name surrogate and not as a folder, because the listing does not
  // follow it. metadata with true does follow it to the folder.
  EXPECT_TRUE(seen["link"].is_name_surrogate());
  EXPECT_FALSE(seen["link"].is_directory());

  EXPECT_TRUE(fs.metadata("T:\\link", true)->is_directory());
  EXPECT_TRUE(fs.metadata("T:\\link", false)->is_name_surrogate());
  EXPECT_EQ(fs.read_link("T:\\link"), "T:\\sub");
  EXPECT_EQ(fs.list_dir("T:\\missing", [](const DirEntry&) {})->kind, IoErrorKind::NotFound);
  // A drive letter absent from the table is NotFound for a listing and NoRootDir as a drive type.
  EXPECT_EQ(fs.list_dir("Q:\\", [](const DirEntry&) {})->kind, IoErrorKind::NotFound);
  EXPECT_EQ(fs.drive_type("T:\\"), DriveType::Fixed);
  EXPECT_EQ(fs.drive_type("Q:\\"), DriveType::NoRootDir);
}

TEST(PosixFileSystem, ReadsFilesAndTellsMissingFromUndecided) {
  TempDir dir;
  auto table = DriveTable::parse("T=" + dir.str());
  PosixFileSystem fs(table);
  // The length 9 keeps the embedded NUL in the string, and read_file must return it unchanged.
  std::ofstream(dir.path() / "a.json", std::ios::binary) << std::string("{\"x\":\0 1}", 9);
  std::filesystem::create_directory(dir.path() / "locked");
  std::ofstream(dir.path() / "locked/inside") << "x";
  // With no permissions the folder cannot be searched, so nothing inside it can be checked.
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::none);

  EXPECT_EQ(fs.read_file("T:\\a.json", 64), std::string("{\"x\":\0 1}", 9));
  EXPECT_FALSE(fs.read_file("T:\\missing.json", 64));
  EXPECT_FALSE(fs.read_file("T:\\locked", 64));

  // path_exists answers true, false or nothing at all. A path below a regular file is plainly
  // false.
  EXPECT_EQ(fs.path_exists("T:\\a.json"), true);
  EXPECT_EQ(fs.path_exists("T:\\gone"), false);
  EXPECT_EQ(fs.path_exists("T:\\gone\\deeper"), false);
  EXPECT_EQ(fs.path_exists("T:\\a.json\\below-a-file"), false);
  // Root ignores permission bits, so the undecided case is only checked when the test runs as
  // another user.
  if (::geteuid() != 0) {
    EXPECT_FALSE(fs.path_exists("T:\\locked\\inside"));
    // A walker counts such a folder as one it could not read.
    EXPECT_EQ(fs.list_dir("T:\\locked", [](const DirEntry&) {})->kind, IoErrorKind::PermissionDenied);
  }
  EXPECT_FALSE(fs.path_exists("\\\\server\\share\\x"));
  // The permissions are given back so that the temp folder can be removed with its contents.
  std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace kelpa::platform
#else
#include <gtest/gtest.h>

TEST(PosixPlatform, OnlyOnPosix) { GTEST_SKIP() << "the POSIX stand-in is not built for Windows"; }
#endif
