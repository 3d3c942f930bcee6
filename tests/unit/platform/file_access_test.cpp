// What a path really names (its identity on disk) and reading a regular file piece by piece, on
// the host's own file system.
#include <gtest/gtest.h>

#include "platform/seekable_file.h"
#include "support/fixture_home.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kelpa {
namespace {

using testing::FixtureHome;

std::optional<std::string> read_all(const platform::FileSystem& fs, const std::string& path, size_t piece) {
  auto file = fs.open_read(path);
  if (!file) return std::nullopt;
  std::string content;
  std::string buffer(piece, '\0');
  for (;;) {
    auto got = (*file)->read(buffer.data(), buffer.size());
    if (!got) return std::nullopt;
    if (*got == 0) return content;
    content.append(buffer.data(), *got);
  }
}

TEST(FileAccess, TellsOneFileFromAnotherWhateverTheSpelling) {
  FixtureHome home;
  home.text("Users/ana/a.txt", "a");
  home.text("Users/ana/b.txt", "b");
  auto a = home.fs.file_id(home.win("Users/ana/a.txt"));
  ASSERT_TRUE(a);
  std::string other_spelling = home.win("Users/ana/./a.txt");
  std::replace(other_spelling.begin(), other_spelling.end(), '\\', '/');
  EXPECT_EQ(home.fs.file_id(other_spelling), *a);
  EXPECT_FALSE(home.fs.file_id(home.win("Users/ana/b.txt")) == *a);
  EXPECT_FALSE(home.fs.file_id(home.win("Users/ana/missing.txt")));
}

TEST(FileAccess, ReadsARegularFileInPiecesAndNothingElse) {
  FixtureHome home;
  std::string content(10'000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  home.text("Users/ana/data.bin", content);
  EXPECT_EQ(read_all(home.fs, home.win("Users/ana/data.bin"), 4096), content);
  EXPECT_EQ(read_all(home.fs, home.win("Users/ana/data.bin"), 1 << 20), content);
  EXPECT_EQ(read_all(home.fs, home.win("Users/ana/missing.bin"), 4096), std::nullopt);
  home.folder("Users/ana/folder");
  EXPECT_FALSE(home.fs.open_read(home.win("Users/ana/folder")));
}

// The duplicate finder reads a file's last page and checks its length through these.
TEST(FileAccess, TellsARegularFilesLengthAndReadsAtAnOffset) {
  FixtureHome home;
  std::string content(10'000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13);
  home.text("Users/ana/data.bin", content);
  auto opened = home.fs.open_read(home.win("Users/ana/data.bin"));
  ASSERT_TRUE(opened);
  auto* file = dynamic_cast<platform::SeekableFile*>(opened->get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->length(), uint64_t{10'000});
  struct Case {
    uint64_t offset;
    size_t size;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {9'000, 500, content.substr(9'000, 500)},
      {0, 10, content.substr(0, 10)},
      {9'990, 4096, content.substr(9'990)},  // runs past the end: the bytes there are
      {10'000, 10, ""},
      {20'000, 10, ""},
  };
  std::string buffer(4096, '\0');
  for (const auto& c : cases) {
    auto got = file->read_at(c.offset, buffer.data(), c.size);
    ASSERT_TRUE(got) << c.offset;
    EXPECT_EQ(buffer.substr(0, *got), c.expected) << c.offset;
  }
}

#ifndef _WIN32
TEST(FileAccess, FollowsLinksForIdentityAndNeverWaitsOnAPipe) {
  FixtureHome home;
  home.text("Users/ana/target.txt", "t");
  std::filesystem::create_symlink(home.host("Users/ana/target.txt"), home.host("Users/ana/link.txt"));
  EXPECT_EQ(home.fs.file_id(home.win("Users/ana/link.txt")), *home.fs.file_id(home.win("Users/ana/target.txt")));
  ASSERT_EQ(::mkfifo(home.host("Users/ana/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(home.fs.open_read(home.win("Users/ana/pipe")));
}
#endif

}  // namespace
}  // namespace kelpa
