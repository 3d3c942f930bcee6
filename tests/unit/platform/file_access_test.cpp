// What a path really names (its identity on disk) and reading a regular file piece by piece, on
// the host's own file system.
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "platform/seekable_file.h"
#include "support/fixture_home.h"

#ifdef _WIN32
#include "platform/win32/win32_services.h"
#else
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
// A listing tells each file's identity where the host's listing knows it, so files with several
// names are told apart without a read of their own: the identity a path's own lookup gives.
TEST(FileAccess, AListingTellsTheIdentityOfAFileWithSeveralNames) {
  FixtureHome home;
  home.text("Users/ana/a.txt", "a");
  home.text("Users/ana/b.txt", "b");
  std::filesystem::create_hard_link(home.host("Users/ana/a.txt"), home.host("Users/ana/a-again.txt"));
  std::map<std::string, platform::DirEntry> listed;
  home.fs.list_dir(home.win("Users/ana"), [&](const platform::DirEntry& entry) { listed[entry.name] = entry; });
  ASSERT_EQ(listed.size(), 3u);
  for (const auto& [name, entry] : listed) {
    ASSERT_TRUE(entry.id) << name;
    EXPECT_EQ(*entry.id, *home.fs.file_id(home.win("Users/ana/" + name))) << name;
  }
  EXPECT_EQ(listed["a.txt"].links, 2u);
  EXPECT_EQ(*listed["a.txt"].id, *listed["a-again.txt"].id);
  EXPECT_FALSE(*listed["a.txt"].id == *listed["b.txt"].id);
}

TEST(FileAccess, FollowsLinksForIdentityAndNeverWaitsOnAPipe) {
  FixtureHome home;
  home.text("Users/ana/target.txt", "t");
  std::filesystem::create_symlink(home.host("Users/ana/target.txt"), home.host("Users/ana/link.txt"));
  EXPECT_EQ(home.fs.file_id(home.win("Users/ana/link.txt")), *home.fs.file_id(home.win("Users/ana/target.txt")));
  ASSERT_EQ(::mkfifo(home.host("Users/ana/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(home.fs.open_read(home.win("Users/ana/pipe")));
}
#endif

// Every whole-file read names a bound: the files Kelpa reads are other programs' and the user's,
// and any of them may be a pipe, a device, a folder or a file of gigabytes. Each case is read
// through the file system (Windows path texts) and the local data folder (host paths) alike.
TEST(FileAccess, WholeFileReadsTakeOnlyRegularFilesWithinTheirBound) {
  FixtureHome home;
#ifdef _WIN32
  platform::Win32LocalData local;
  auto local_path = [&](const std::string& relative) { return home.win(relative); };
  const uint64_t huge = 64ull << 20;
#else
  platform::PosixLocalData local("");
  auto local_path = [&](const std::string& relative) { return home.host(relative).string(); };
  const uint64_t huge = 3ull << 30;  // sparse: it costs no disk
#endif
  constexpr size_t kBound = 64;
  const std::string at_bound(kBound, 'b');
  home.text("f/short.json", "{\"a\":1}");
  home.text("f/at-bound", at_bound);
  home.text("f/one-past", at_bound + "b");
  home.text("f/empty", "");
  home.text("f/huge", "");
  std::filesystem::resize_file(home.host("f/huge"), huge);
  home.folder("f/folder");
  struct Case {
    std::string name;
    std::optional<std::string> content;  // nullopt: an error
  };
  std::vector<Case> cases = {
      {"f/short.json", "{\"a\":1}"}, {"f/at-bound", at_bound}, {"f/empty", ""},
      {"f/one-past", std::nullopt},  {"f/huge", std::nullopt}, {"f/folder", std::nullopt},
      {"f/missing", std::nullopt},
  };
#ifndef _WIN32
  // A pipe with no writer, links to a device that never ends and to one with nothing to read, and
  // a system file whose length reads 0 but that holds more than the bound.
  ASSERT_EQ(::mkfifo(home.host("f/pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", home.host("f/zero"));
  std::filesystem::create_symlink("/dev/null", home.host("f/null"));
  std::filesystem::create_symlink(home.host("f/pipe"), home.host("f/pipe-link"));
  std::filesystem::create_symlink("/proc/self/status", home.host("f/status"));
  for (const char* name : {"f/pipe", "f/zero", "f/null", "f/pipe-link", "f/status"})
    cases.push_back({name, std::nullopt});
#endif
  // And by name in the folder a listing holds open, as a walk reads a record it met there.
  std::map<std::string, Expected<std::string, platform::IoError>> through_open;
  auto listed = home.fs.list_dir_open(
      home.win("f"), [](const platform::DirEntry&) {},
      [&](const platform::OpenFolder& folder) {
        for (const auto& c : cases) through_open.emplace(c.name, folder.read_file(c.name.substr(2), kBound));
        // One name of the folder only: never one further down, up or beside it.
        for (const char* name : {"", ".", "..", "../f/short.json", "folder/../short.json", "folder\\..\\short.json"})
          EXPECT_FALSE(folder.read_file(name, kBound)) << name;
      });
  ASSERT_FALSE(listed);
  for (const auto& c : cases) {
    auto through_fs = home.fs.read_file(home.win(c.name), kBound);
    auto through_local = local.read_file(local_path(c.name), kBound);
    const auto& opened = through_open.at(c.name);
    if (c.content) {
      EXPECT_EQ(through_fs, *c.content) << c.name;
      EXPECT_EQ(through_local, *c.content) << c.name;
      EXPECT_EQ(opened, *c.content) << c.name;
    } else {
      EXPECT_FALSE(through_fs) << c.name;
      EXPECT_FALSE(through_local) << c.name;
      EXPECT_FALSE(opened) << c.name;
    }
  }
  // Missing stays told apart from unreadable, so a caller can keep a file it could not read.
  EXPECT_EQ(home.fs.read_file(home.win("f/missing"), kBound).error().kind, platform::IoErrorKind::NotFound);
  EXPECT_EQ(local.read_file(local_path("f/missing"), kBound).error().kind, platform::IoErrorKind::NotFound);
  EXPECT_NE(home.fs.read_file(home.win("f/one-past"), kBound).error().kind, platform::IoErrorKind::NotFound);
}

// Kelpa processes that share a settings file each read it, change it and write it back whole,
// holding its lock from the read to the end of the write. Threads take the lock through handles of
// their own, as processes do, so they exclude each other the same way: no thread's count is lost.
// Nothing but a regular file is ever locked through.
TEST(FileAccess, ALockedReadAndWriteLosesNoOtherHoldersChange) {
  FixtureHome home;
#ifdef _WIN32
  platform::Win32LocalData local;
  auto local_path = [&](const std::string& relative) { return home.win(relative); };
#else
  platform::PosixLocalData local("");
  auto local_path = [&](const std::string& relative) { return home.host(relative).string(); };
#endif
  home.text("data/count", "0");
  const std::string count = local_path("data/count");
  const std::string lock = local_path("data/count.lock");
  constexpr int kThreads = 4;
  constexpr int kEach = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        auto held = local.lock_file(lock);
        EXPECT_TRUE(held) << held.error().description;
        auto now = local.read_file(count, 32);
        EXPECT_TRUE(now);
        if (!held || !now) return;
        EXPECT_FALSE(local.replace_file(count, std::to_string(std::stoi(*now) + 1)));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(local.read_file(count, 32), std::to_string(kThreads * kEach));

  home.folder("data/folder");
  EXPECT_FALSE(local.lock_file(local_path("data/folder")));
#ifndef _WIN32
  ASSERT_EQ(::mkfifo(home.host("data/pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(home.host("data/count"), home.host("data/link"));
  for (const char* name : {"data/pipe", "data/link"}) EXPECT_FALSE(local.lock_file(local_path(name))) << name;
  EXPECT_EQ(local.read_file(count, 32), std::to_string(kThreads * kEach));
#endif
}

}  // namespace
}  // namespace kelpa
