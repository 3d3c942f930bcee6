#include "clean/safety.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/posix_platform.h"
#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::ManualClock;
using testing::MapEnvironment;
using testing::TempDir;

struct RootCase {
  std::string path;
  bool allowed;
};

void expect_cases(const MapEnvironment& env, std::string_view home, const std::vector<std::string>& roots,
                  const std::vector<RootCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(is_within_allowed_roots(env, c.path, home, roots), c.allowed) << c.path;
  }
}

TEST(IsWithinAllowedRoots, AllowsOnlyTheInsideOfTheUserFolderTempAndAttachedDrives) {
  MapEnvironment env{{"WINDIR", "C:\\Windows"}};
  std::vector<std::string> roots{"D:\\", "E:/", "\\\\nas\\share\\"};
  expect_cases(env, "C:\\Users\\Me", roots,
               {
                   {"C:\\Users\\Me", false},
                   {"C:\\Users\\Me\\", false},
                   {"C:/Users/Me/.", false},
                   {"C:\\Users\\Me\\\\", false},
                   {"C:\\Users\\Me\\a.txt", true},
                   {"c:/users/me/AppData\\Local", true},
                   {"C:\\USERS\\ME\\x", true},
                   {"C:\\Users\\Me\\..\\Other\\x", false},
                   {"C:\\Users\\Me\\a\\..\\b", false},
                   {"C:/Users/Me/a/../b", false},
                   {"C:\\Users\\Mex\\a", false},
                   {"C:\\Users\\Other\\a", false},
                   {"\\\\?\\C:\\Users\\Me\\x", false},
                   {"\\\\.\\C:\\Users\\Me\\x", false},
                   {"\\\\?\\UNC\\nas\\share\\x", false},
                   {"C:\\Windows", false},
                   {"C:\\Windows\\", false},
                   {"C:\\Windows\\System32", false},
                   {"C:\\Windows\\Temp", false},
                   {"C:\\Windows\\Temp\\", false},
                   {"C:\\Windows\\Temp\\x", true},
                   {"c:/windows/temp/x", true},
                   {"C:\\Windows\\Temp\\..\\System32", false},
                   {"C:\\Windows\\SoftwareDistribution\\Download", true},
                   {"C:\\Windows\\SoftwareDistribution\\Download\\a\\b", true},
                   {"C:\\Windows\\SoftwareDistribution\\Downloads", false},
                   {"C:\\Windows\\SoftwareDistribution", false},
                   {"C:\\Windows\\ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\"
                    "DeliveryOptimization",
                    true},
                   {"C:\\Windows\\ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\"
                    "DeliveryOptimization\\Cache\\f",
                    true},
                   {"D:\\", false},
                   {"D:", false},
                   {"D:/", false},
                   {"D:\\\\", false},
                   {"D:\\.", false},
                   {"D:\\x", true},
                   {"d:/x", true},
                   {"E:\\x", true},
                   {"E:/games/x", true},
                   {"F:\\x", false},
                   {"\\\\?\\D:\\x", false},
                   {"D:\\x\\..\\..\\C:\\Windows", false},
                   {"\\\\nas\\share", false},
                   {"\\\\nas\\share\\", false},
                   {"\\\\nas\\share\\x", true},
                   {"\\\\NAS\\Share\\x", true},
                   {"\\\\nas\\sharex\\y", false},
                   {"\\\\other\\share\\x", false},
                   {"", false},
               });
}

TEST(IsWithinAllowedRoots, LowerCasesBeyondAscii) {
  MapEnvironment env;
  expect_cases(env, "C:\\Users\\Åsa", {}, {{"C:\\USERS\\ÅSA\\x", true}, {"C:\\Users\\ÅSA", false}});
  expect_cases(env, "C:\\Users\\ÉMILE", {}, {{"c:\\users\\émile\\Documents", true}});
}

TEST(IsWithinAllowedRoots, TakesTheWindowsFolderFromWindirOrItsDefault) {
  MapEnvironment unset;
  expect_cases(unset, "C:\\Users\\Me", {},
               {{"C:\\Windows\\Temp\\x", true}, {"C:\\Windows", false}, {"D:\\WinNT\\Temp\\x", false}});
  MapEnvironment moved{{"WINDIR", "D:\\WinNT"}};
  expect_cases(moved, "C:\\Users\\Me", {},
               {{"D:\\WinNT\\Temp\\x", true},
                {"D:\\WinNT\\SoftwareDistribution\\Download", true},
                {"D:\\WinNT", false},
                {"C:\\Windows\\Temp\\x", false}});
  // An empty value would make "\temp\" the Temp folder of every drive.
  MapEnvironment empty{{"WINDIR", ""}};
  expect_cases(empty, "C:\\Users\\Me", {},
               {{"\\temp\\x", false}, {"\\softwaredistribution\\download", false}, {"C:\\Windows\\Temp\\x", true}});
}

TEST(IsWithinAllowedRoots, ARootWithoutItsSeparatorIsStillRefusedItself) {
  MapEnvironment env;
  expect_cases(env, "C:\\Users\\Me", {"D:", "\\\\nas\\share"},
               {{"D:\\\\", false}, {"D:\\.", false}, {"D:\\x", true}, {"\\\\nas\\share\\\\", false},
                {"\\\\nas\\share\\x", true}});
}

TEST(IsWithinAllowedRoots, RefusesShortPaths) {
  MapEnvironment env;
  expect_cases(env, "C:", {"x"}, {{"C:\\", false}, {"C:\\a", true}, {"x\\a", false}, {"x\\ab", true}});
}

TEST(IsWithinAllowedRoots, AnEmptyHomeRefusesEverything) {
  MapEnvironment env;
  expect_cases(env, "", {"D:\\"},
               {{"\\x", false}, {"\\Users\\x", false}, {"C:\\Windows\\Temp\\x", false}, {"D:\\x", false}});
}

#ifndef _WIN32
class InUseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / ".gemini" / "antigravity-ide");
    std::filesystem::create_directories(dir.path() / ".gemini" / "other");
    // Folders created here carry the real time, so the clock starts at the folder's own time: a
    // second that ticks between creating it and reading the clock must not make it "future".
    struct stat st;
    ::stat((dir.path() / ".gemini" / "antigravity-ide").c_str(), &st);
    clock.wall = static_cast<uint64_t>(st.st_mtim.tv_sec);
  }
  // A file below the temp folder whose modification time is `age` seconds before the clock.
  std::string file_aged(const std::string& relative, int64_t age) {
    auto host = dir.path() / relative;
    std::ofstream(host) << "x";
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(static_cast<int64_t>(clock.wall) - age), 0}};
    ::utimensat(AT_FDCWD, host.c_str(), times, 0);
    std::string windows = "T:\\" + relative;
    for (char& c : windows) {
      if (c == '/') c = '\\';
    }
    return windows;
  }

  TempDir dir;
  platform::DriveTable drives = platform::DriveTable::parse("T=" + dir.str());
  MapEnvironment env;
  platform::PosixFileSystem fs{drives};
  ManualClock clock;
  platform::Platform platform{env, fs, clock};
};

TEST_F(InUseFixture, OnlyRecentlyWrittenPathsWithBothMarkersAreInUse) {
  struct Case {
    std::string relative;
    int64_t age;
    bool not_in_use;
  };
  const std::vector<Case> cases{
      {".gemini/antigravity-ide/recent", 7199, false},
      {".gemini/antigravity-ide/old", 7200, true},
      {".gemini/antigravity-ide/now", 0, false},
      {".gemini/antigravity-ide/future", -60, true},
      {".gemini/other/recent", 10, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_not_in_use(platform, file_aged(c.relative, c.age)), c.not_in_use) << c.relative;
  }
  EXPECT_TRUE(is_not_in_use(platform, "T:\\.gemini\\antigravity-ide\\missing"));
  EXPECT_FALSE(is_not_in_use(platform, "T:\\.gemini\\antigravity-ide"));
  std::filesystem::create_directories(dir.path() / ".Gemini" / "antigravity-ide");
  EXPECT_TRUE(is_not_in_use(platform, "T:\\.Gemini\\antigravity-ide"));
}
#else
TEST(InUseFixture, OnlyOnPosix) { GTEST_SKIP() << "sets file times through the POSIX stand-in's drive table"; }
#endif

// Answers a fixed compressed size, as GetCompressedFileSizeW would for a compressed or sparse file.
class FixedCompressedSize final : public platform::FileSystem {
 public:
  explicit FixedCompressedSize(std::optional<uint64_t> size) : size_(size) {}
  bool list_dir(std::string_view, const std::function<void(const platform::DirEntry&)>&) const override { return false; }
  std::optional<platform::FileMeta> metadata(std::string_view, bool) const override { return std::nullopt; }
  std::optional<uint64_t> compressed_size(std::string_view) const override { return size_; }
  std::optional<std::string> read_link(std::string_view) const override { return std::nullopt; }
  platform::DriveType drive_type(std::string_view) const override { return platform::DriveType::Fixed; }

 private:
  std::optional<uint64_t> size_;
};

TEST(SizeOnDisk, CountsTheAllocatedSizeCappedAtTheLength) {
  struct Case {
    std::optional<uint64_t> compressed;
    uint64_t length;
    uint64_t expected;
  };
  const std::vector<Case> cases{
      {1000, 5000, 1000},
      {4096, 10, 10},
      {std::nullopt, 777, 777},
      {0xFFFFFFFFull, 0x1'0000'0000ull, 0xFFFFFFFFull},
      {0, 5000, 0},
  };
  for (const auto& c : cases) {
    FixedCompressedSize fs(c.compressed);
    EXPECT_EQ(size_on_disk(fs, "C:\\f", c.length), c.expected) << c.length;
  }
}

#ifndef _WIN32
TEST(SizeOnDisk, ASparseFileCountsWhatItOccupies) {
  TempDir dir;
  auto drives = platform::DriveTable::parse("T=" + dir.str());
  platform::PosixFileSystem fs(drives);
  std::ofstream(dir.path() / "sparse").close();
  std::filesystem::resize_file(dir.path() / "sparse", 64 << 20);
  EXPECT_LT(size_on_disk(fs, "T:\\sparse", 64 << 20), 1u << 20);
  EXPECT_EQ(size_on_disk(fs, "T:\\missing", 123), 123u);
}

#else
TEST(SizeOnDiskSparse, OnlyOnPosix) { GTEST_SKIP() << "makes its sparse file through the POSIX stand-in's drive table"; }
#endif

}  // namespace
}  // namespace kelpa
