/*
 * Tests the folder walkers over real trees from WalkFixture, whose file system counts listing,
 * metadata and compressed-size calls, can refuse chosen folders and can hide allocations.
 * dir_size_with_progress returns bytes and files and feeds the progress context, and
 * dir_size_on_disk returns bytes from a starting depth. dir_size_checked returns a total plus one
 * row per child, largest first, and dirs_size_checked measures several locations in one call.
 * path_size_checked sizes one path, and sub_item_for_path makes one row or none. The tests pin the
 * depth limit, the skip names, links, cancellation, the in-use rule and names that are not UTF-8.
 */
#include "scan/walkers.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <ctime>

#include <nlohmann/json.hpp>

#include "scan/walk_fixture.h"

namespace kelpa {
namespace {

// Gives each test a fresh temp tree, a fresh set of counters and a fresh progress sink.
class Walkers : public ::testing::Test, protected testing::WalkFixture {};

// Reduces rows to name and size pairs, in their given order, so a whole row list compares in one
// expectation.
std::vector<std::pair<std::string, uint64_t>> names_and_sizes(const std::vector<SubItem>& rows) {
  std::vector<std::pair<std::string, uint64_t>> out;
  for (const auto& row : rows) out.emplace_back(row.name, row.size);
  return out;
}

TEST_F(Walkers, CountFilesWithTheirSpaceOnDiskNeverAboveTheirLength) {
#ifdef _WIN32
  GTEST_SKIP() << "makes a sparse file with POSIX calls and expects the stand-in's listing to know allocations";
#else
  file("tree/small", 10);
  file("tree/sub/page", 4096);
  // 64 MiB long, one block written: counts the block, not the length.
  int fd = ::open((dir.path() / "tree/sub/sparse").c_str(), O_CREAT | O_WRONLY, 0644);
  // Writes one 4096-byte block; ftruncate then stretches the length to 64 MiB without allocating
  // the rest.
  ASSERT_EQ(::pwrite(fd, std::string(4096, 's').data(), 4096, 0), 4096);
  ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
  ::close(fd);

  auto counted = dir_size_with_progress(platform, on_t("tree"), context, 0, false);
  // 10 + 4096 + 4096: the sparse file counts its one allocated block, not its 64 MiB length.
  EXPECT_EQ(counted.bytes, 10u + 4096 + 4096);
  EXPECT_EQ(counted.files, 3u);
  // Every byte the walk counts is also added to the progress context's running total.
  EXPECT_EQ(context.bytes_total(), counted.bytes);
  // Type, length and allocation come from the listing: one listing per folder, nothing else.
  EXPECT_EQ(fs.list_calls, 2);
  EXPECT_EQ(fs.metadata_calls, 0);
  EXPECT_EQ(fs.compressed_calls, 0);

  // A listing that does not know the allocation asks once per file.
  fs.hide_allocated = true;
  // With allocations hidden, each of the three files costs one compressed_size call and still no
  // metadata call, yet the total is the same.
  EXPECT_EQ(dir_size_on_disk(platform, on_t("tree"), 0), counted.bytes);
  EXPECT_EQ(fs.compressed_calls, 3);
  EXPECT_EQ(fs.metadata_calls, 0);
#endif
}

TEST_F(Walkers, LinksInsideAFolderAreNeitherEnteredNorCountedNorListed) {
#ifdef _WIN32
  GTEST_SKIP() << "makes symbolic links, which Windows allows only with privilege and Wine not at all";
#endif
  file("big/data", 100'000);
  folder("only_link");
  link("big", "only_link/to_big");
  link("big/data", "only_link/to_data");
  // A link at the top level, kept apart from only_link so the last checks can hand a link in
  // directly.
  link("big", "to_big");

  // only_link holds nothing but two links, so every walker counts 0 bytes and gives no rows.
  EXPECT_EQ(dir_size_with_progress(platform, on_t("only_link"), context, 0, false).bytes, 0u);
  EXPECT_EQ(dir_size_on_disk(platform, on_t("only_link"), 0), 0u);
  auto [total, rows] = dir_size_checked(platform, on_t("only_link"), context, false);
  EXPECT_EQ(total, 0u);
  EXPECT_TRUE(rows.empty());

  // The link handed in is followed: it measures the folder it leads to.
  EXPECT_EQ(dir_size_checked(platform, on_t("to_big"), context, false).first, 100'000u);
  EXPECT_EQ(path_size_checked(platform, on_t("to_big"), context, false), 100'000u);
  // The row keeps the link's own name but is typed and sized as the folder it leads to.
  auto item = sub_item_for_path(platform, on_t("to_big"), context, false);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->name, "to_big");
  EXPECT_EQ(item->type, "directory");
  EXPECT_EQ(item->size, 100'000u);
}

TEST_F(Walkers, SkipNamesLeaveOutGitAndNodeModulesFoldersAtEveryDepth) {
#ifdef _WIN32
  GTEST_SKIP() << "needs .git beside .GIT, which a Windows file system holds as one folder";
#endif
  file("project/.git/objects/pack", 1000);
  file("project/node_modules/lib/index.js", 2000);
  file("project/src/node_modules/dep", 3000);
  file("project/src/.git/HEAD", 4000);
  file("project/src/main.cpp", 500);
  file("project/Node_Modules/w", 600);
  file("project/.GIT/v", 700);
  file("project/lib/node_modules", 800);  // a file of that name counts

  // The skip names match with their case. .git and node_modules at every depth are left out, but
  // .GIT and Node_Modules count: 500 + 600 + 700 + 800.
  auto [skipped_total, skipped_rows] = dir_size_checked(platform, on_t("project"), context, true);
  EXPECT_EQ(skipped_total, 500u + 600 + 700 + 800);
  // The rows run largest first, and the top-level .git and node_modules get no row at all.
  EXPECT_EQ(names_and_sizes(skipped_rows), (std::vector<std::pair<std::string, uint64_t>>{
                                               {"lib", 800}, {".GIT", 700}, {"Node_Modules", 600}, {"src", 500}}));
  // A row that holds a left-out folder says so: removing it removes more than it shows.
  std::vector<std::pair<std::string, bool>> holding;
  for (const auto& row : skipped_rows) holding.emplace_back(row.name, row.holds_unmeasured);
  EXPECT_EQ(holding, (std::vector<std::pair<std::string, bool>>{
                         {"lib", false}, {".GIT", false}, {"Node_Modules", false}, {"src", true}}));
  // In JSON the holdsUnmeasured key is written only when it is true, so rows without the flag omit
  // it.
  EXPECT_EQ(Json(skipped_rows.back()).value("holdsUnmeasured", false), true);
  EXPECT_FALSE(Json(skipped_rows.front()).contains("holdsUnmeasured"));
  // The starting folder holds skipped folders, so its own row is flagged; a file's row never is.
  auto project_row = sub_item_for_path(platform, on_t("project"), context, true);
  ASSERT_TRUE(project_row);
  EXPECT_TRUE(project_row->holds_unmeasured);
  EXPECT_FALSE(sub_item_for_path(platform, on_t("project/src/main.cpp"), context, true)->holds_unmeasured);

  // With the skip names off, everything counts. 1000 + 2000 + 3000 + 4000 + 500 + 600 + 700 + 800
  // = 12,600, over six rows.
  auto [all_total, all_rows] = dir_size_checked(platform, on_t("project"), context, false);
  EXPECT_EQ(all_total, 12'600u);
  EXPECT_EQ(all_rows.size(), 6u);
  for (const auto& row : all_rows) EXPECT_FALSE(row.holds_unmeasured) << row.name;
  EXPECT_FALSE(sub_item_for_path(platform, on_t("project"), context, false)->holds_unmeasured);
  // With the skip names on, four files remain: main.cpp, w, v and the file called node_modules.
  EXPECT_EQ(dir_size_with_progress(platform, on_t("project"), context, 0, true).files, 4u);
  // dir_size_on_disk takes no skip flag, so it always counts the full 12,600.
  EXPECT_EQ(dir_size_on_disk(platform, on_t("project"), 0), 12'600u);
  // The path handed in is not tested against the skip names.
  EXPECT_EQ(path_size_checked(platform, on_t("project/node_modules"), context, true), 2000u);
}

TEST_F(Walkers, ListsZeroByteFilesButNotEmptyFoldersAndKeepsListingOrderForEqualSizes) {
  file("loc/empty.txt", 0);
  folder("loc/empty_dir");
  file("loc/b", 300);
  file("loc/c", 300);
  file("loc/d/inner", 900);
  file("loc/e", 300);

  std::vector<std::string> same_size_in_listing_order;
  // Reads the real listing order of b, c and e, since the expected order for equal sizes depends
  // on the file system.
  host_fs.list_dir(on_t("loc"), [&](const platform::DirEntry& e) {
    if (e.name.size() == 1 && e.name != "d") same_size_in_listing_order.push_back(e.name);
  });
  // 300 × 3 + 900 = 1800. The empty folder gets no row, but the zero-byte file does.
  auto [total, rows] = dir_size_checked(platform, on_t("loc"), context, false);
  EXPECT_EQ(total, 1800u);
  ASSERT_EQ(rows.size(), 5u);
  // d leads, because its 900 bytes make it the largest child.
  EXPECT_EQ(rows[0].name, "d");
  EXPECT_EQ(rows[0].type, "directory");
  EXPECT_EQ(rows[0].path, on_t("loc/d"));
  // The three 300-byte files keep listing order, not name order.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[1 + i].name, same_size_in_listing_order[i]);
  EXPECT_EQ(rows[4].name, "empty.txt");
  EXPECT_EQ(rows[4].size, 0u);
  EXPECT_EQ(rows[4].type, "file");
  // A zero-byte row carries an empty confidence.
  EXPECT_TRUE(rows[4].confidence.empty());
}

TEST_F(Walkers, ReadSixteenLevelsBelowTheStartingFolderAndNoDeeper) {
  std::string chain = "deep";
  // Builds deep/d1/…/d17, with 100 bytes at level 16 and 1000 bytes at level 17.
  for (int level = 1; level <= 17; ++level) {
    chain += "/d" + std::to_string(level);
    if (level == 16) file(chain + "/at16", 100);
    if (level == 17) file(chain + "/at17", 1000);
  }
  // The file at level 16 is read; the one at level 17 is past the limit.
  EXPECT_EQ(dir_size_with_progress(platform, on_t("deep"), context, 0, false).bytes, 100u);
  EXPECT_EQ(dir_size_on_disk(platform, on_t("deep"), 0), 100u);
  // A caller that is already deep gets correspondingly less.
  EXPECT_EQ(dir_size_on_disk(platform, on_t("deep"), 1), 0u);
  // Each child of a location is a pass of its own, starting again at depth 0.
  EXPECT_EQ(dir_size_checked(platform, on_t("deep"), context, false).first, 1100u);
}

TEST_F(Walkers, ASetCancelFlagStopsFolderWalksButNotTheUncheckedSizer) {
  file("tree/a/f", 5000);
  file("tree/g", 300);
  // The flag is set before any call, so the walks below never list a folder.
  cancel = true;
  auto counted = dir_size_with_progress(platform, on_t("tree"), context, 0, false);
  EXPECT_EQ(counted.bytes, 0u);
  EXPECT_EQ(counted.files, 0u);
  auto [total, rows] = dir_size_checked(platform, on_t("tree"), context, false);
  EXPECT_EQ(total, 0u);
  EXPECT_TRUE(rows.empty());
  // A folder passed to path_size_checked gives 0 once cancelled, but a file still answers its size
  // without a listing.
  EXPECT_EQ(path_size_checked(platform, on_t("tree"), context, false), 0u);
  EXPECT_EQ(path_size_checked(platform, on_t("tree/g"), context, false), 300u);
  // None of the calls above listed a folder.
  EXPECT_EQ(fs.list_calls, 0);
  // dir_size_on_disk takes no progress context and so never sees the flag: 5000 + 300.
  EXPECT_EQ(dir_size_on_disk(platform, on_t("tree"), 0), 5300u);
}

TEST_F(Walkers, MissingUnreadableAndNonFolderLocationsMeasureNothing) {
  file("tree/file", 300);
  file("tree/locked/secret", 5000);
  // The listing of this one folder fails, as a refused folder would.
  fs.unreadable.insert(on_t("tree/locked"));
  // A missing path, a file, a refused folder and a drive root the test never sets up each measure
  // nothing.
  const std::vector<std::string> nothing{on_t("missing"), on_t("tree/file"), on_t("tree/locked"), "Q:\\"};
  for (const auto& location : nothing) {
    auto [total, rows] = dir_size_checked(platform, location, context, false);
    EXPECT_EQ(total, 0u) << location;
    EXPECT_TRUE(rows.empty()) << location;
  }
  // The parent still counts its file, but the refused folder's 5000 bytes are lost.
  EXPECT_EQ(dir_size_on_disk(platform, on_t("tree"), 0), 300u);
  EXPECT_EQ(path_size_checked(platform, on_t("missing"), context, false), 0u);
  // path_size_checked sizes a file directly, where dir_size_checked gives nothing for it.
  EXPECT_EQ(path_size_checked(platform, on_t("tree/file"), context, false), 300u);
}

// Locations measured together share one walk: each keeps its own rows, whatever stands between
// them, and a location inside another is still measured whole.
TEST_F(Walkers, LocationsMeasuredTogetherEachGetTheirOwnAnswer) {
  file("one/a/f", 5000);
  file("one/b/g", 700);
  file("one/top", 30);
  file("two/c/d/h", 900);
  file("two/e/i", 900);
  file("tree/file", 300);
  // The list mixes in a missing path, a file, a folder inside another one and a repeat, to show
  // that each answer matches a separate call.
  const std::vector<std::string> locations{on_t("one"),       on_t("missing"), on_t("two"),
                                           on_t("tree/file"), on_t("two/c"),   on_t("one")};
  // One result per location, in the order given, repeats included.
  auto together = dirs_size_checked(platform, locations, context, false);
  ASSERT_EQ(together.size(), locations.size());
  testing::RecordingSink alone_sink;
  // A second context, so the progress from separate calls can be compared with that of the shared
  // pass.
  ProgressContext alone_context(alone_sink, clock, cancel, "scan-progress");
  for (size_t i = 0; i < locations.size(); ++i) {
    auto [total, rows] = dir_size_checked(platform, locations[i], alone_context, false);
    EXPECT_EQ(together[i].size, total) << locations[i];
    EXPECT_EQ(names_and_sizes(together[i].rows), names_and_sizes(rows)) << locations[i];
  }
  // 5000 + 700 + 30.
  EXPECT_EQ(together[0].size, 5730u);
  // two/c holds only h, 900 bytes.
  EXPECT_EQ(together[4].size, 900u);
  // The shared pass reports as many progress bytes as the separate calls did together.
  EXPECT_EQ(context.bytes_total(), alone_context.bytes_total());
}

TEST_F(Walkers, SubItemForPathAnswersNoneForWhatMeasuresNothing) {
  file("tree/file.bin", 300);
  folder("tree/empty");
  file(".gemini/antigravity-ide/cache/blob", 5000);
  // Puts the clock at the real time, so the blob just written under the marker folders counts as
  // in use.
  clock.wall = static_cast<uint64_t>(::time(nullptr));

  EXPECT_FALSE(sub_item_for_path(platform, on_t("missing"), context, false));
  EXPECT_FALSE(sub_item_for_path(platform, on_t("tree/empty"), context, false));
  // A location that is in use gets no row.
  EXPECT_FALSE(sub_item_for_path(platform, on_t(".gemini/antigravity-ide/cache"), context, false));
  // The in-use rule also holds for the children of a location.
  EXPECT_TRUE(dir_size_checked(platform, on_t(".gemini/antigravity-ide"), context, false).second.empty());
  // 7200 seconds later the same blob is no longer in use and counts.
  clock.wall += 7200;
  EXPECT_EQ(dir_size_checked(platform, on_t(".gemini/antigravity-ide"), context, false).first, 5000u);

  auto file_row = sub_item_for_path(platform, on_t("tree/file.bin"), context, false);
  ASSERT_TRUE(file_row);
  EXPECT_EQ(file_row->name, "file.bin");
  EXPECT_EQ(file_row->path, on_t("tree/file.bin"));
  EXPECT_EQ(file_row->type, "file");
  EXPECT_EQ(file_row->size, 300u);

  // No last component: the whole path text is the name. (A drive root too, where the drive is the
  // temp folder.)
  std::vector<std::string> nameless{on_t("tree/empty/..")};
#ifndef _WIN32
  nameless.push_back("T:\\");
#endif
  for (const std::string& path : nameless) {
    auto row = sub_item_for_path(platform, path, context, false);
    ASSERT_TRUE(row) << path;
    EXPECT_EQ(row->name, path);
    EXPECT_EQ(row->type, "directory");
  }
}

// A name that is not UTF-8 would read as its twin spelled with U+FFFD: it is no row of its own,
// while the folder that holds it counts it, and progress still shows valid text. The pass keeps
// that it left out a row; one deeper inside a row is counted there and left out of nothing.
TEST_F(Walkers, NamesThatAreNotUtf8AreNoRowsButCountInTheirFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16; their unpaired surrogates are covered by the UTF-16 tests";
#endif
  // The \xff byte makes the name invalid UTF-8, both here and inside sub.
  file("loc/bad\xff.txt", 300);
  file("loc/sub/bad\xff.bin", 200);
  // Each read of monotonic_ns moves 60 ms forward, so time has passed at every progress check.
  class TickingClock final : public platform::Clock {
   public:
    uint64_t wall_seconds() const override { return 1'700'000'000; }
    uint64_t monotonic_ns() const override { return now += 60'000'000; }
    mutable uint64_t now = 0;
  } ticking;
  ProgressContext every_call(sink, ticking, cancel, "scan-progress");
  auto [total, rows] = dir_size_checked(platform, on_t("loc"), every_call, false);
  // The top-level bad name is neither a row nor part of the total; only sub's 200 bytes remain.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "sub");
  EXPECT_EQ(rows[0].size, 200u);
  EXPECT_EQ(total, 200u);
  std::vector<std::string> shown;
  for (const auto& event : sink.payloads("scan-progress")) shown.push_back(event["path"]);
  // The deeper name appears in progress with U+FFFD in place of its bad byte.
  EXPECT_NE(std::find(shown.begin(), shown.end(), on_t("loc/sub/bad\xEF\xBF\xBD.bin")), shown.end());
  // Records that this pass left a row out.
  EXPECT_TRUE(every_call.met_unshown());

  // Here the bad name sits only below sub, so no row is left out and the fixture's context never
  // sets the flag.
  file("deep/sub/bad\xff.bin", 200);
  auto [deep_total, deep_rows] = dir_size_checked(platform, on_t("deep"), context, false);
  EXPECT_EQ(names_and_sizes(deep_rows), (std::vector<std::pair<std::string, uint64_t>>{{"sub", 200}}));
  EXPECT_FALSE(context.met_unshown());
}

}  // namespace
}  // namespace kelpa
