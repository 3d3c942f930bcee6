// Nothing outside the user's own folder and attached drives may ever be removed, however the path
// is spelled.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "clean/clean_files.h"
#include "clean_fixture.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;

TEST(CleanFilesHostilePaths, EverySpellingOfAForbiddenPathSurvives) {
  const std::vector<std::string> hostile = {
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
  testing::CleanFixture f;
  f.file("notes.txt");
  std::vector<fs::path> victims = {
      f.host("Users/bob/notes.txt"), f.host("Users/anabel/notes.txt"), f.host("Windows/Temp/t.log"),
      f.host("Windows/system.ini"), f.root.path() / "d" / "data.bin",
  };
  for (const auto& v : victims) {
    fs::create_directories(v.parent_path());
    std::ofstream(v) << "keep me";
  }

  auto result = clean_files(f.platform, f.sink, {hostile, hostile, true, {}});

  ASSERT_TRUE(result.ok());
  for (const auto& v : victims) EXPECT_TRUE(fs::exists(v)) << v;
  EXPECT_TRUE(f.exists("notes.txt"));
  EXPECT_TRUE(f.remover.calls.empty());
  EXPECT_FALSE(fs::exists(f.trash_files()));
  EXPECT_EQ(result.value().errors.size(), hostile.size());
  for (const auto& e : result.value().errors) {
    EXPECT_EQ(e.error, "Skipped: outside your user folder. Kelpa only removes files inside your own user folder and "
                       "attached drives.")
        << e.path;
  }
}

}  // namespace
}  // namespace kelpa
#endif
