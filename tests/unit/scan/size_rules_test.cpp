/*
 * Tests the two size rules against a temp folder mapped as drive T:. is_not_in_use judges a path
 * by its two marker folder names and by how old its modification time is next to a manual clock.
 * size_on_disk takes the size the file system reports as allocated or compressed, but never more
 * than the file's length. The in-use cases set real file times with utimensat. The size cases use
 * a fake that answers a fixed compressed size, and also a real sparse file.
 */
#include "scan/size_rules.h"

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

#ifndef _WIN32
// Members are built in declaration order. So drives exists before fs is built from it, and env, fs
// and clock all exist before platform.
class InUseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / ".gemini" / "antigravity-ide");
    // A tree that has only the first marker, for the case that must never count as in use.
    std::filesystem::create_directories(dir.path() / ".gemini" / "other");
    // Folders created here carry the real time, so the clock starts at the folder's own time: a
    // second that ticks between creating it and reading the clock must not make it "future".
    struct stat st;
    ::stat((dir.path() / ".gemini" / "antigravity-ide").c_str(), &st);
    // Only whole seconds are kept, so a file aged 0 lands on exactly the clock's second.
    clock.wall = static_cast<uint64_t>(st.st_mtim.tv_sec);
  }
  // A file below the temp folder whose modification time is `age` seconds before the clock.
  std::string file_aged(const std::string& relative, int64_t age) {
    // Writes a one-byte file and dates it `age` seconds before clock.wall; a negative age dates it
    // after the clock.
    auto host = dir.path() / relative;
    std::ofstream(host) << "x";
    // times[0] is the access time, which UTIME_OMIT leaves alone. times[1] is the modification
    // time with zero nanoseconds; for example, a wall of 1000 and an age of 60 give 940.
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(static_cast<int64_t>(clock.wall) - age), 0}};
    ::utimensat(AT_FDCWD, host.c_str(), times, 0);
    // Returns the path in drive form with backslashes. For example, ".gemini/other/recent" becomes
    // "T:\.gemini\other\recent".
    std::string windows = "T:\\" + relative;
    for (char& c : windows) {
      if (c == '/') c = '\\';
    }
    return windows;
  }

  TempDir dir;
  // Maps letter T to the temp folder, so the drive paths above resolve inside it.
  platform::DriveTable drives = platform::DriveTable::parse("T=" + dir.str());
  MapEnvironment env;
  platform::PosixFileSystem fs{drives};
  ManualClock clock;
  platform::Platform platform{env, fs, clock};
};

// 7199 seconds and 0 count as in use, while 7200 does not. A time 60 seconds after the clock
// counts as not in use, and a path with only the first marker is never in use, however fresh.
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
  // A path that does not exist has no time to read and counts as not in use.
  EXPECT_TRUE(is_not_in_use(platform, "T:\\.gemini\\antigravity-ide\\missing"));
  // The marker folder itself was made at the clock's own second in SetUp, so its age is 0 and it
  // is in use.
  EXPECT_FALSE(is_not_in_use(platform, "T:\\.gemini\\antigravity-ide"));
  // The marker names are matched with their case, so a fresh .Gemini folder is not in use.
  std::filesystem::create_directories(dir.path() / ".Gemini" / "antigravity-ide");
  EXPECT_TRUE(is_not_in_use(platform, "T:\\.Gemini\\antigravity-ide"));
}
#else
TEST(InUseFixture, OnlyOnPosix) { GTEST_SKIP() << "sets file times through the POSIX stand-in's drive table"; }
#endif

// Answers a fixed compressed size, as GetCompressedFileSizeW would for a compressed or sparse file.
class FixedCompressedSize final : public testing::NoFiles {
 public:
  explicit FixedCompressedSize(std::optional<uint64_t> size) : size_(size) {}
  // With no size set, this reports not_available, and size_on_disk then falls back to the length.
  Expected<uint64_t, platform::IoError> compressed_size(std::string_view) const override {
    if (!size_) return platform::not_available();
    return *size_;
  }
  platform::DriveType drive_type(std::string_view) const override { return platform::DriveType::Fixed; }

 private:
  std::optional<uint64_t> size_;
};

// The result is the smaller of the reported size and the length. 1000 of 5000 stays 1000, 4096 for
// a 10-byte file becomes 10, no answer gives 777, the value just under 2^32 survives a longer
// length, and 0 stays 0.
TEST(SizeOnDisk, CountsTheAllocatedSizeCappedAtTheLength) {
  struct Case {
    std::optional<uint64_t> compressed;
    uint64_t length;
    uint64_t expected;
  };
  const std::vector<Case> cases{
      {1000, 5000, 1000}, {4096, 10, 10}, {std::nullopt, 777, 777}, {0xFFFFFFFFull, 0x1'0000'0000ull, 0xFFFFFFFFull},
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
  // resize_file extends the file without writing it, so it occupies far less than its 64 MiB.
  std::filesystem::resize_file(dir.path() / "sparse", 64 << 20);
  EXPECT_LT(size_on_disk(fs, "T:\\sparse", 64 << 20), 1u << 20);
  // A missing file cannot be asked, so it answers the length it was given.
  EXPECT_EQ(size_on_disk(fs, "T:\\missing", 123), 123u);
}

#else
TEST(SizeOnDiskSparse, OnlyOnPosix) {
  GTEST_SKIP() << "makes its sparse file through the POSIX stand-in's drive table";
}
#endif

}  // namespace
}  // namespace kelpa
