// Nothing outside the user's own folder and attached drives may ever be removed, however the path
// is spelled.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "clean/clean_files.h"
#include "clean/clean_messages.h"
#include "clean_fixture.h"
#include "scan/records.h"
#include "support/git_repo.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kHostile = {
    "",
    "C:",
    "C:\\",
    "C:/",
    "c:",
    "\\",
    "/",
    "C:\\.",
    "C:\\Users",
    "C:\\Users\\ana",
    "C:\\Users\\ana\\",
    "C:/Users/ana/",
    "C:\\Users\\ana\\.",
    "c:\\USERS\\ANA",
    "C:\\Users\\ana\\..\\bob\\notes.txt",
    "C:/Users/ana/../bob/notes.txt",
    "C:\\Users\\ana/..\\bob",
    "C:\\USERS\\Ana\\..\\BOB",
    "C:\\Users\\ana\\Documents\\..\\..\\bob",
    "C:\\Users\\bob\\notes.txt",
    "C:\\Users\\anabel\\notes.txt",
    "Users\\ana\\..\\bob",
    "..\\bob\\notes.txt",
    "\\Users\\bob\\notes.txt",
    "\\\\server\\share\\Users\\ana\\notes.txt",
    "//server/share/notes.txt",
    "\\\\?\\C:\\Users\\bob\\notes.txt",
    "\\\\?\\C:\\Users\\ana",
    "\\\\?\\UNC\\server\\share\\x",
    "\\\\.\\C:\\Users\\bob",
    "C:\\Windows",
    "C:\\Windows\\",
    "C:\\Windows\\Temp",
    "c:\\windows\\temp\\",
    "D:",
    "D:\\",
    "D:/",
    "d:\\.",
    "D:\\..\\Users\\bob",
    "E:\\stuff",
};

TEST(CleanFilesHostilePaths, EverySpellingOfAForbiddenPathSurvives) {
  const std::vector<std::string>& hostile = kHostile;
  testing::CleanFixture f;
  // A file directly in the user's folder, which the entries naming that folder itself must not
  // reach.
  f.file("notes.txt");
  // Real files where the entries lead once resolved: another user's file, the prefix neighbour's,
  // two under Windows, and one in the fixture's d folder.
  std::vector<fs::path> victims = {
      f.host("Users/bob/notes.txt"), f.host("Users/anabel/notes.txt"), f.host("Windows/Temp/t.log"),
      f.host("Windows/system.ini"),  f.root.path() / "d" / "data.bin",
  };
  for (const auto& v : victims) {
    fs::create_directories(v.parent_path());
    std::ofstream(v) << "keep me";
  }

  auto result = clean_files(f.platform, f.sink, {hostile, hostile, true, {}});

  ASSERT_TRUE(result.ok());
  for (const auto& v : victims) EXPECT_TRUE(fs::exists(v)) << v;
  EXPECT_TRUE(f.exists("notes.txt"));
  // Refusal happens before any removal: the remover sees no call and the trash folder is never
  // even created.
  EXPECT_TRUE(f.remover.calls.empty());
  EXPECT_FALSE(fs::exists(f.trash_files()));
  EXPECT_EQ(result.value().errors.size(), hostile.size());
  // Malformed entries such as the empty string or a relative path get the same outside-folder
  // message as the rest.
  for (const auto& e : result.value().errors) {
    EXPECT_EQ(e.error,
              "Skipped: outside your user folder. Kelpa only removes files inside your own user folder and "
              "attached drives.")
        << e.path;
  }
}

// The clean and every listing that offers entries to it judge a path's names alike: what is
// offered is removed, and what the clean refuses by its names is never offered.
TEST(CleanFilesHostilePaths, WhatTheCleanRefusesByItsNamesIsNeverOffered) {
  testing::CleanFixture f;
  // Names ending in a dot or a space, in the file or a folder above it, names with a colon, and
  // reserved device names such as nul, COM1 or aux with any extension are refused; COM0, console,
  // x.con, a leading dot and an inner space are ordinary.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"report.", false}, {"notes ", false}, {"dir./x.bin", false},  {"sub /x.bin", false}, {"a.txt:zone", false},
      {"nul.txt", false}, {"COM1", false},   {"aux .tar.gz", false}, {"Report.txt", true},  {"a b.txt", true},
      {".config", true},  {"COM0", true},    {"console", true},      {"x.con", true},       {"..x", true},
  };
  std::vector<std::string> paths;
  for (const auto& [relative, offered] : cases) {
    paths.push_back(f.file(relative, 100));
    EXPECT_EQ(is_offerable_path(paths.back()), offered) << relative;
  }

  auto result = clean_files(f.platform, f.sink, {paths, std::nullopt, false, {}});

  ASSERT_TRUE(result.ok());
  std::map<std::string, std::string> records;
  for (const auto& e : result.value().errors) records[e.path] = e.error;
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& [relative, offered] = cases[i];
    // Offered names are removed and refused ones stay on disk; a record must exist exactly for the
    // refused ones.
    EXPECT_EQ(f.exists(relative), !offered) << relative;
    EXPECT_EQ(records.count(paths[i]) == 0, offered) << relative;
  }
}

// A git-refs target runs git in the folder it names: outside the user's folder, however it is
// spelled or linked to, nothing may run, and a folder that is no repository of its own must never
// lead git to the repository around it.
TEST(CleanFilesHostilePaths, GitRefTargetsOutsideOrWithoutARepositoryRunNoGitOnAnyCanary) {
  testing::CleanFixture f;
  // Two repositories whose refs must never change: another user's, and the user's own folder made
  // a repository, so a folder inside it without a .git of its own could lead git to this one.
  const std::vector<std::filesystem::path> canaries = {f.host("Users/bob/repo"), f.host("Users/ana")};
  for (const auto& repo : canaries) testing::rewritten_repo(repo);
  fs::create_directories(f.host("Users/ana/notes"));
  // A .git folder holding only refs/original: git is started there and fails, giving the failure
  // message rather than the not-a-repository one.
  fs::create_directories(f.host("Users/ana/empty/.git/refs/original"));
  // The same repository of another user reached through a link in the home folder.
  fs::create_directory_symlink(f.host("Users/bob/repo"), f.host("Users/ana/bob-link"));
  // Lists each canary's refs; equal lists before and after show that no git command changed them.
  auto canary_refs = [&] {
    std::vector<std::string> refs;
    for (const auto& repo : canaries) refs.push_back(testing::git(repo, {"for-each-ref"}));
    return refs;
  };
  const auto before = canary_refs();

  std::vector<std::pair<std::string, std::string>> cases;
  for (const auto& text : kHostile) cases.push_back({"gitrefs://" + text, std::string(kOutsideSkip)});
  using namespace std::string_literals;
  // Another user's repository reached directly, by climbing with .., in lower case with forward
  // slashes, on a drive not attached, and through the home folder's link with or without a
  // trailing \.
  for (const auto& text : {"C:\\Users\\bob\\repo"s, "C:\\Users\\ana\\..\\bob\\repo"s, "c:/users/ana/../bob/repo"s,
                           "E:\\repo"s, "C:\\Users\\ana\\bob-link"s, "C:\\Users\\ana\\bob-link\\."s}) {
    cases.push_back({"gitrefs://" + text, std::string(kOutsideSkip)});
  }
  // The s suffix keeps the embedded NUL inside the string; each of these targets draws the
  // control-character message.
  for (const auto& text : {"C:\\Users\\ana\\\0x"s, "C:\\Users\\ana\\notes\0\\..\\.."s, "C:\\Users\\ana\\notes\n"s}) {
    cases.push_back({"gitrefs://" + text, std::string(kControlCharacterSkip)});
  }
  // Inside the home but no repository of its own: reported as such, so git never works in the home
  // repository around it.
  cases.push_back({"gitrefs://C:\\Users\\ana\\notes", "Not a git repository: C:\\Users\\ana\\notes"});
  cases.push_back({"gitrefs://C:\\Users\\ana\\empty", "git for-each-ref failed in C:\\Users\\ana\\empty"});
  std::vector<std::string> paths;
  for (const auto& [path, message] : cases) paths.push_back(path);

  auto result = clean_files(f.platform, f.sink, {paths, paths, true, {}});

  ASSERT_TRUE(result.ok());
  // Errors come back in the order of the targets, which the check by index relies on.
  ASSERT_EQ(result.value().errors.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(result.value().errors[i].error, cases[i].second) << paths[i];
  EXPECT_EQ(canary_refs(), before);
  EXPECT_TRUE(f.remover.calls.empty());
  EXPECT_FALSE(fs::exists(f.trash_files()));
}

}  // namespace
}  // namespace kelpa
#endif
