// The clean as the front end drives it: real files in a temp home, a real trash folder, and faults
// injected where the cleaner meets the system.
#ifndef _WIN32
#include "clean/clean_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "clean/clean_messages.h"
#include "clean_fixture.h"
#include "scan/walkers.h"
#include "support/file_times.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::CleanFixture;

const std::string kOutside =
    "Skipped: outside your user folder. Kelpa only removes files inside your own user folder and attached drives.";
const std::string kProtected = "Protected: this holds irreplaceable data and is never removed";
const std::string kBlocked =
    "Access denied. Your account may not remove this, or it is read-only or protected. Kelpa left it in place.";
const std::string kGone = "Already gone. Nothing left to remove.";

CleanResult run(CleanFixture& f, std::vector<std::string> paths, std::vector<std::string> trash = {},
                bool ignore_failures = false, std::vector<std::string> keep = {}) {
  auto result = clean_files(f.platform, f.sink,
                            {std::move(paths), std::move(trash), ignore_failures, read_keep_list(keep)});
  EXPECT_TRUE(result.ok());
  return result.ok() ? result.value() : CleanResult{};
}

std::vector<std::pair<std::string, std::string>> records(const CleanResult& r) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& e : r.errors) out.emplace_back(e.path, e.error);
  return out;
}

TEST(CleanFiles, AnEmptySelectionAnswersNothingAndEmitsNothing) {
  CleanFixture f;
  auto r = run(f, {});
  EXPECT_EQ(Json(r).dump(),
            R"({"success":true,"reclaimedBytes":0,"trashedBytes":0,"untouchedPaths":[],"errors":[],"gonePaths":[]})");
  EXPECT_TRUE(f.sink.events.empty());
}

TEST(CleanFiles, WithoutAHomeFolderNothingIsTouched) {
  for (std::string profile : {"", "Users\\ana"}) {
    CleanFixture f;
    auto victim = f.file("cache.bin");
    f.env.set("USERPROFILE", profile);
    auto result = clean_files(f.platform, f.sink, {{victim}, std::nullopt, true, {}});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, "Could not find USERPROFILE directory");
    EXPECT_TRUE(f.exists("cache.bin"));
    EXPECT_TRUE(f.sink.events.empty());
  }
}

// Bytes on disk of a host file as the size rule counts them.
uint64_t on_disk(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return std::min<uint64_t>(static_cast<uint64_t>(st.st_blocks) * 512, static_cast<uint64_t>(st.st_size));
}

TEST(CleanFiles, DeletesFilesAndFoldersAndTrashesWhatItIsToldTo) {
  CleanFixture f;
  auto file = f.file("AppData/Local/app/cache.bin", 10000);
  f.file("AppData/Local/tool/cache/a.bin", 4096);
  f.file("AppData/Local/tool/cache/deep/b.bin", 5000);
  auto folder = f.windows("AppData/Local/tool/cache");
  auto keepsake = f.file("Downloads/old.iso", 8192);
  auto wrong_case = f.file("Downloads/Other.zip", 3000);
  auto gone = f.windows("Downloads/vanished.txt");
  auto at = [&](const std::string& r) { return on_disk(f.host("Users/ana/" + r)); };
  uint64_t file_size = at("AppData/Local/app/cache.bin");
  uint64_t folder_size = at("AppData/Local/tool/cache/a.bin") + at("AppData/Local/tool/cache/deep/b.bin");
  uint64_t keepsake_size = at("Downloads/old.iso");
  uint64_t wrong_case_size = at("Downloads/Other.zip");

  auto r = run(f, {file, folder, keepsake, wrong_case, gone}, {keepsake, f.windows("Downloads/other.zip")});

  EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
  EXPECT_FALSE(f.exists("AppData/Local/app/cache.bin"));
  EXPECT_FALSE(f.exists("AppData/Local/tool/cache"));
  EXPECT_TRUE(f.exists("AppData/Local/tool"));
  EXPECT_FALSE(f.exists("Downloads/old.iso"));
  EXPECT_TRUE(fs::exists(f.trash_files() / "old.iso"));
  // The trash path differs in letter case, so the file is deleted for good, not moved.
  EXPECT_FALSE(f.exists("Downloads/Other.zip"));
  EXPECT_FALSE(fs::exists(f.trash_files() / "Other.zip"));
  EXPECT_EQ(r.trashed_bytes, keepsake_size);
  EXPECT_EQ(r.reclaimed_bytes, file_size + folder_size + wrong_case_size);

  auto events = f.sink.payloads("clean-progress");
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0], Json({{"current", 1}, {"total", 5}, {"path", file}, {"bytesReclaimed", 0}}));
  std::vector<uint64_t> before;
  for (const auto& e : events) before.push_back(e["bytesReclaimed"].get<uint64_t>());
  uint64_t after_two = file_size + folder_size;
  EXPECT_EQ(before, (std::vector<uint64_t>{0, file_size, after_two, after_two + keepsake_size,
                                           after_two + keepsake_size + wrong_case_size}));
  EXPECT_EQ(events[4]["path"], gone);
}

TEST(CleanFiles, RecordsEachPathItLeavesAloneAndGoesOn) {
  CleanFixture f;
  struct Case {
    std::string path;
    std::string record;    // "" when the path is removed without a record
    std::string survivor;  // relative path that must still exist ("" when none)
  };
  f.file("AppData/Roaming/Code/User/globalStorage/state.vscdb");
  f.file("AppData/Roaming/Code/User/globalStorage/state.vscdb-wal");
  f.file(".claude/claude-code-sessions/s1/log.jsonl");
  f.file("AppData/Local/app/kept/cache.bin");
  f.file("AppData/Local/editor/User/globalStorage/state.vscdb.backup");
  f.file("AppData/Local/editor/User/other.bin");
  f.file(".gemini/antigravity-ide/recent.log");
  f.file(".gemini/antigravity-ide/old.log");
  fs::last_write_time(f.host("Users/ana/.gemini/antigravity-ide/recent.log"),
                      fs::file_time_type::clock::now() - std::chrono::minutes(10));
  fs::last_write_time(f.host("Users/ana/.gemini/antigravity-ide/old.log"),
                      fs::file_time_type::clock::now() - std::chrono::hours(3));
  f.clock.wall = static_cast<uint64_t>(std::time(nullptr));
  fs::create_directories(f.host("Users/bob"));
  std::ofstream(f.host("Users/bob/notes.txt")) << "bob";

  std::vector<Case> cases = {
      {f.windows("AppData/Local/app/kept/cache.bin"), "Skipped: on your Keep List", "AppData/Local/app/kept/cache.bin"},
      // The Keep List comes first, even for a special target.
      {"recyclebin://all", "Skipped: on your Keep List", ""},
      {f.windows("AppData/Roaming/Code/User/globalStorage/state.vscdb"), kProtected,
       "AppData/Roaming/Code/User/globalStorage/state.vscdb"},
      {f.windows(".claude/claude-code-sessions/s1"), kProtected, ".claude/claude-code-sessions/s1/log.jsonl"},
      // Removing the folder would take the protected database with it.
      {f.windows("AppData/Local/editor/User"), kProtected, "AppData/Local/editor/User/other.bin"},
      {f.windows("AppData/Roaming/Code/User/globalStorage/state.vscdb-wal"), "", ""},
      {"C:\\Users\\bob\\notes.txt", kOutside, ""},
      {f.windows(".gemini/antigravity-ide/recent.log"), "Skipped: in use right now. Try again in a couple of hours.",
       ".gemini/antigravity-ide/recent.log"},
      {f.windows(".gemini/antigravity-ide/old.log"), "", ""},
  };
  std::vector<std::string> paths;
  for (const auto& c : cases) paths.push_back(c.path);
  auto r = run(f, paths, {}, false, {f.windows("AppData/Local/app/kept/"), "recyclebin://all"});

  std::vector<std::pair<std::string, std::string>> expected;
  for (const auto& c : cases) {
    if (!c.record.empty()) expected.emplace_back(c.path, c.record);
    if (!c.survivor.empty()) {
      EXPECT_TRUE(f.exists(c.survivor)) << c.path;
    }
  }
  EXPECT_EQ(records(r), expected);
  EXPECT_TRUE(r.untouched_paths.empty());
  EXPECT_TRUE(fs::exists(f.host("Users/bob/notes.txt")));
  EXPECT_FALSE(f.exists("AppData/Roaming/Code/User/globalStorage/state.vscdb-wal"));
  EXPECT_FALSE(f.exists(".gemini/antigravity-ide/old.log"));
  EXPECT_EQ(f.sink.payloads("clean-progress").size(), cases.size());
}

TEST(CleanFiles, TheFirstFailureStopsTheRunUnlessFailuresAreIgnored) {
  struct Case {
    size_t failing;  // 1-based
    bool ignore;
    size_t events;
    std::vector<size_t> untouched;
    std::string notice;
  };
  std::vector<Case> cases = {
      {2,
       false,
       2,
       {3, 4, 5},
       "Stopped after the first failure, so 3 remaining items were not touched. Turn on \"Ignore System Write "
       "Failures\" in Settings to skip failures and keep going."},
      {4,
       false,
       4,
       {5},
       "Stopped after the first failure, so 1 remaining item was not touched. Turn on \"Ignore System Write "
       "Failures\" in Settings to skip failures and keep going."},
      {5, false, 5, {}, ""},
      {2, true, 5, {}, ""},
  };
  for (const auto& c : cases) {
    CleanFixture f;
    std::vector<std::string> paths;
    for (int i = 1; i <= 5; ++i) paths.push_back(f.file("Temp/f" + std::to_string(i) + ".tmp"));
    f.remover.faults[paths[c.failing - 1]] = {5, platform::IoErrorKind::PermissionDenied, "Access is denied."};

    auto r = run(f, paths, {}, c.ignore);

    SCOPED_TRACE(c.failing);
    EXPECT_EQ(f.sink.payloads("clean-progress").size(), c.events);
    std::vector<std::string> untouched;
    for (size_t i : c.untouched) untouched.push_back(paths[i - 1]);
    EXPECT_EQ(r.untouched_paths, untouched);
    std::vector<std::pair<std::string, std::string>> expected = {{paths[c.failing - 1], kBlocked}};
    if (!c.notice.empty()) expected.emplace_back("", c.notice);
    EXPECT_EQ(records(r), expected);
    for (size_t i : c.untouched) EXPECT_TRUE(f.exists("Temp/f" + std::to_string(i) + ".tmp"));
    EXPECT_TRUE(f.exists("Temp/f" + std::to_string(c.failing) + ".tmp"));
  }
}

TEST(CleanFiles, FaultsAtTheSystemBoundaryBecomeTheirMessages) {
  CleanFixture f;
  auto locked = f.file("AppData/Local/a/locked.db");
  auto vanishing = f.file("AppData/Local/a/vanishing.tmp");
  auto refused = f.file("Documents/report.docx");
  auto odd = f.file("AppData/Local/a/odd.bin");
  f.remover.faults[locked] = {32, platform::IoErrorKind::Other, "in use"};
  f.remover.before[vanishing] = [&] { fs::remove(f.host("Users/ana/AppData/Local/a/vanishing.tmp")); };
  f.remover.faults[odd] = {std::nullopt, platform::IoErrorKind::Other, "Read-only file system (os error 30)"};
  f.remover.refuse.insert(refused);

  auto r = run(f, {locked, vanishing, refused, odd}, {refused}, true);

  EXPECT_EQ(records(r), (std::vector<std::pair<std::string, std::string>>{
                            {locked, "In use by another app. Quit that app, then clean again."},
                            {vanishing, kGone},
                            {refused,
                             "Couldn't move this to the Recycle Bin (the Recycle Bin refused). Nothing was "
                             "deleted."},
                            {odd,
                             "Couldn't remove this (Read-only file system (os error 30)). Try again, or add it "
                             "to your Keep List to skip it next time."},
                        }));
  EXPECT_TRUE(f.exists("AppData/Local/a/locked.db"));
  EXPECT_TRUE(f.exists("Documents/report.docx"));
  EXPECT_EQ(r.reclaimed_bytes, 0u);
  EXPECT_EQ(r.trashed_bytes, 0u);
}

// Another removal takes a file after the folder was measured: for good or by the Recycle Bin, only
// what this clean took is booked.
TEST(CleanFiles, BooksTheBytesThatWentWhenFilesVanishMidway) {
  for (bool to_bin : {false, true}) {
    SCOPED_TRACE(to_bin ? "by the Recycle Bin" : "for good");
    CleanFixture f;
    f.file("AppData/Local/tool/cache/a.bin", 10000);
    f.file("AppData/Local/tool/cache/deep/b.bin", 5000);
    auto folder = f.windows("AppData/Local/tool/cache");
    uint64_t b_size = on_disk(f.host("Users/ana/AppData/Local/tool/cache/deep/b.bin"));
    f.remover.before[folder] = [&] { fs::remove(f.host("Users/ana/AppData/Local/tool/cache/a.bin")); };

    auto r = run(f, {folder}, to_bin ? std::vector<std::string>{folder} : std::vector<std::string>{});

    EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
    EXPECT_EQ(to_bin ? r.trashed_bytes : r.reclaimed_bytes, b_size);
    EXPECT_EQ(r.reclaimed_bytes + r.trashed_bytes, b_size);
    EXPECT_FALSE(f.exists("AppData/Local/tool/cache"));
  }
}

// Another clean removed the rest of a folder while this one was inside it: what this one took is
// booked, and it is no failure; one that took nothing finds the folder already gone.
TEST(CleanFiles, AFolderAnotherCleanFinishedIsGoneWithWhatThisOneTook) {
  for (uint64_t took : {4096u, 0u}) {
    SCOPED_TRACE(took);
    CleanFixture f;
    auto folder = f.windows("AppData/Local/tool/cache");
    f.file("AppData/Local/tool/cache/a.bin");
    f.remover.faults[folder] = {2, platform::IoErrorKind::NotFound, "not found"};
    f.remover.freed_before_fault[folder] = took;

    auto r = run(f, {folder}, {}, true);

    EXPECT_EQ(r.reclaimed_bytes, took);
    if (took > 0) EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
    else EXPECT_EQ(records(r), (std::vector<std::pair<std::string, std::string>>{{folder, kGone}}));
  }
}

// Written after the scan began: the entry stays with the folders that hold it, and the record says
// how much stayed; what the scan measured goes.
TEST(CleanFiles, WhatWasWrittenAfterTheScanBeganStays) {
  CleanFixture f;
  const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
  auto folder = f.windows("AppData/Local/tool/cache");
  f.file("AppData/Local/tool/cache/old/a.bin", 4096);
  f.file("AppData/Local/tool/cache/deep/b.bin", 4096);
  f.file("AppData/Local/tool/cache/deep/new.bin", 8192);
  auto lone = f.file("AppData/Local/tool/new.log", 4096);
  for (const char* later : {"AppData/Local/tool/cache/deep/new.bin", "AppData/Local/tool/new.log"}) {
    ASSERT_TRUE(testing::set_written_at(f.host("Users/ana/" + std::string(later)), now + 60));
  }
  CleanRequest request{{folder, lone}, {}, true};
  request.scan_started_ms = (now + 30) * 1000;

  auto r = clean_files(f.platform, f.sink, request);

  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(f.exists("AppData/Local/tool/cache/old"));
  EXPECT_FALSE(f.exists("AppData/Local/tool/cache/deep/b.bin"));
  EXPECT_TRUE(f.exists("AppData/Local/tool/cache/deep/new.bin"));
  EXPECT_TRUE(f.exists("AppData/Local/tool/new.log"));
  EXPECT_EQ(r->reclaimed_bytes, 8192u);
  ASSERT_EQ(r->errors.size(), 2u) << Json(*r).dump();
  EXPECT_EQ(r->errors[0].error, kChangedSinceScanNote);
  EXPECT_EQ(r->errors[0].freed_bytes, 8192u);
  EXPECT_EQ(r->errors[0].changed_bytes, 8192u);
  EXPECT_EQ(r->errors[1].path, lone);
  EXPECT_EQ(r->errors[1].freed_bytes, 0u);
  EXPECT_EQ(r->errors[1].changed_bytes, 4096u);
}

TEST(CleanFiles, AFolderIsCleanedAroundTheKeptPathsDeepInside) {
  CleanFixture f;
  for (const char* junk : {"Temp/a/x.bin", "Temp/a/b/y.bin", "Temp/a/b/c/z.bin", "Temp/a/d/w.bin"}) f.file(junk, 4096);
  f.file("Temp/a/b/c/keep.txt");
  f.file("Temp/a/kept-folder/inner.txt");
  uint64_t junk_bytes = 0;
  for (const char* junk : {"Temp/a/x.bin", "Temp/a/b/y.bin", "Temp/a/b/c/z.bin", "Temp/a/d/w.bin"}) {
    junk_bytes += on_disk(f.host(std::string("Users/ana/") + junk));
  }

  auto r = run(f, {f.windows("Temp/a")}, {}, false,
               {f.windows("Temp/a/b/c/keep.txt"), f.windows("Temp/./a/kept-folder/")});

  EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
  EXPECT_EQ(r.reclaimed_bytes, junk_bytes);
  EXPECT_TRUE(f.exists("Temp/a/b/c/keep.txt"));
  EXPECT_TRUE(f.exists("Temp/a/kept-folder/inner.txt"));
  for (const char* gone : {"Temp/a/x.bin", "Temp/a/b/y.bin", "Temp/a/b/c/z.bin", "Temp/a/d"}) {
    EXPECT_FALSE(f.exists(gone)) << gone;
  }
}

TEST(CleanFiles, LinksAreRemovedAsLinksAndNeverFollowed) {
  CleanFixture f;
  fs::create_directories(f.host("Users/bob/photos"));
  std::ofstream(f.host("Users/bob/photos/p.jpg")) << "photo";
  f.file("AppData/Local/tool/cache/own.bin");
  fs::create_directory_symlink(f.host("Users/bob/photos"), f.host("Users/ana/AppData/Local/tool/cache/photos"));
  fs::create_directory_symlink(f.host("Users/bob"), f.host("Users/ana/bob-link"));

  auto r = run(f, {f.windows("AppData/Local/tool/cache"), f.windows("bob-link")});

  EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
  EXPECT_FALSE(f.exists("AppData/Local/tool/cache"));
  EXPECT_FALSE(f.exists("bob-link"));
  EXPECT_TRUE(fs::exists(f.host("Users/bob/photos/p.jpg")));
}

// A path whose own metadata cannot be read is skipped with the message of the error that happened,
// and the run goes on, as a skip never stops it; one that is gone by then is passed over in silence.
TEST(CleanFiles, AnUnreadablePathIsSkippedWithItsOwnError) {
  CleanFixture f;
  struct Case {
    platform::IoError error;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {{5, platform::IoErrorKind::PermissionDenied, "Access is denied. (os error 5)"}, kBlocked},
      {{1920, platform::IoErrorKind::Other, "The file cannot be accessed by the system. (os error 1920)"},
       "Couldn't remove this (The file cannot be accessed by the system. (os error 1920)). Try again, or add it to "
       "your Keep List to skip it next time."},
      {{2, platform::IoErrorKind::NotFound, "The system cannot find the file specified. (os error 2)"}, std::nullopt},
  };
  std::vector<std::string> paths;
  std::vector<std::pair<std::string, std::string>> expected;
  for (size_t i = 0; i < cases.size(); ++i) {
    paths.push_back(f.file("Temp/f" + std::to_string(i) + ".tmp"));
    f.remover.metadata_faults[paths.back()] = cases[i].error;
    if (cases[i].message) expected.emplace_back(paths.back(), *cases[i].message);
  }

  auto r = run(f, paths);

  EXPECT_EQ(records(r), expected);
  EXPECT_TRUE(r.untouched_paths.empty());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_TRUE(f.exists("Temp/f" + std::to_string(i) + ".tmp"));
}

// A path that runs through a file names nothing, as one under a missing folder does: the system
// answers "not a folder" for it, and it is passed over in silence like any path already gone.
TEST(CleanFiles, APathThroughAFileIsPassedOverInSilence) {
  CleanFixture f;
  f.file("Downloads/report.pdf", 100);

  auto r = run(f, {f.windows("Downloads/report.pdf/inner.txt")});

  EXPECT_TRUE(records(r).empty()) << Json(r).dump();
  EXPECT_TRUE(r.untouched_paths.empty());
  EXPECT_TRUE(f.exists("Downloads/report.pdf"));
}

// The host's file system, counting how often each folder is listed.
class ListingCounter final : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  std::optional<platform::IoError> list_dir(
      std::string_view path, const std::function<void(const platform::DirEntry&)>& visit) const override {
    {
      std::lock_guard lock(mutex_);  // a walk lists from several threads
      ++listings[std::string(path)];
    }
    return real_.list_dir(path, visit);
  }
  mutable std::map<std::string, int> listings;

 private:
  mutable std::mutex mutex_;
};

// A folder is read once before it goes, whether for good or to the Recycle Bin: that one walk both
// measures it and looks for protected data inside, as deep as the removal itself would reach.
TEST(CleanFiles, AFolderIsWalkedOnceBeforeItIsRemoved) {
  CleanFixture f;
  const std::vector<std::string> tools = {"AppData/Local/tool/cache", "AppData/Local/tool/logs"};
  for (const auto& tool : tools) {
    f.file(tool + "/a.bin", 4096);
    f.file(tool + "/x/b.bin", 5000);
    f.file(tool + "/x/y/c.bin", 3000);
  }
  std::string deep = "AppData/Local/editor";
  for (int level = 0; level < 18; ++level) deep += "/d";
  f.file(deep + "/claude-code-sessions/s.jsonl");
  f.file("AppData/Local/editor/top.bin");
  auto cache = f.windows("AppData/Local/tool/cache");
  auto logs = f.windows("AppData/Local/tool/logs");
  uint64_t cache_bytes = dir_size_on_disk(f.platform, cache, 0);
  uint64_t logs_bytes = dir_size_on_disk(f.platform, logs, 0);
  ListingCounter counter(f.fs);

  auto result = clean_files(f.through(counter), f.sink,
                            {{cache, logs, f.windows("AppData/Local/editor")}, {{logs}}, true, {}});

  ASSERT_TRUE(result.ok());
  EXPECT_EQ(records(result.value()),
            (std::vector<std::pair<std::string, std::string>>{{f.windows("AppData/Local/editor"), kProtected}}));
  EXPECT_EQ(result.value().reclaimed_bytes, cache_bytes);
  EXPECT_EQ(result.value().trashed_bytes, logs_bytes);
  EXPECT_FALSE(f.exists("AppData/Local/tool/cache"));
  EXPECT_FALSE(f.exists("AppData/Local/tool/logs"));
  EXPECT_TRUE(f.exists(deep + "/claude-code-sessions/s.jsonl"));
  EXPECT_TRUE(f.exists("AppData/Local/editor/top.bin"));
  for (const auto& tool : tools) {
    for (const auto& folder : {tool, tool + "/x", tool + "/x/y"}) {
      EXPECT_EQ(counter.listings[f.windows(folder)], 1) << folder;
    }
  }
}

// The fixture's machine on another clock.
platform::Platform on_clock(CleanFixture& f, platform::Clock& clock) {
  return platform::Platform{.env = f.env,
                            .fs = f.fs,
                            .clock = clock,
                            .remover = f.remover,
                            .recycle_bin = f.real_trash,
                            .processes = f.processes};
}

// Inside a folder being removed for good, "clean-progress" tells the entry just removed and the
// bytes so far, no sooner than 100 ms after the last event; a clock that moves 40 ms at every read
// makes that every third file. Bytes go on counting across a folder cleaned around a kept path, a
// move to the Recycle Bin tells nothing inside, and a clock that stands still adds no event.
TEST(CleanFiles, ReportsTheRemovalInsideAFolderAsItGoes) {
  for (bool moving : {true, false}) {
    CleanFixture f;
    testing::SteppingClock clock;
    clock.step_ns = moving ? 40'000'000 : 0;
    platform::Platform platform = on_clock(f, clock);
    for (int i = 0; i < 24; ++i) f.file("Temp/big/" + std::string(i < 12 ? "x/" : "y/z/") + std::to_string(i) + ".tmp");
    for (int i = 0; i < 12; ++i) f.file("Temp/around/" + std::to_string(i) + ".tmp");
    f.file("Temp/around/keep.txt");
    for (int i = 0; i < 12; ++i) f.file("Temp/moved/" + std::to_string(i) + ".tmp");
    const std::vector<std::string> paths = {f.file("first.bin"), f.windows("Temp/big"), f.windows("Temp/around"),
                                            f.windows("Temp/moved")};

    auto result = clean_files(platform, f.sink, {paths, {{paths[3]}}, false, {f.windows("Temp/around/keep.txt")}});

    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.value().errors.empty()) << Json(result.value()).dump();
    EXPECT_FALSE(f.exists("Temp/big"));
    auto events = f.sink.payloads("clean-progress");
    std::map<uint32_t, std::vector<Json>> inside;
    uint64_t bytes = 0;
    for (const auto& e : events) {
      auto current = e["current"].get<uint32_t>();
      EXPECT_EQ(e["total"], 4);
      EXPECT_GE(e["bytesReclaimed"].get<uint64_t>(), bytes) << e.dump();
      bytes = e["bytesReclaimed"].get<uint64_t>();
      const std::string& selected = paths[current - 1];
      if (e["path"] == selected) continue;
      EXPECT_EQ(e["path"].get<std::string>().rfind(selected + "\\", 0), 0u) << e.dump();
      inside[current].push_back(e);
    }
    if (!moving) {
      EXPECT_EQ(events.size(), paths.size());
      continue;
    }
    EXPECT_EQ(inside[2].size(), 8u);
    EXPECT_EQ(inside[3].size(), 4u);
    EXPECT_EQ(inside.count(1) + inside.count(4), 0u);
    EXPECT_LE(inside[3].back()["bytesReclaimed"].get<uint64_t>(), result.value().reclaimed_bytes);
    EXPECT_GT(inside[3].back()["bytesReclaimed"], inside[3].front()["bytesReclaimed"]);
  }
}

// Raises a clean's stop, as a quit does, at the `at`-th "clean-progress" of a path at or below
// `folder`: the first is the folder's own, told before it is looked through.
class StopAt final : public EventSink {
 public:
  StopAt(std::string folder, int at) : folder_(std::move(folder)), at_(at) {}
  void emit(std::string_view event, const Json& payload) override {
    if (event != "clean-progress") return;
    const std::string path = payload["path"];
    if (path != folder_ && path.rfind(folder_ + "\\", 0) != 0) return;
    if (++seen_ == at_) stop.store(true);
  }
  std::atomic<bool> stop{false};

 private:
  std::string folder_;
  int at_;
  int seen_ = 0;
};

// A quit while a clean runs. A run nobody asked for (stop_inside_items) ends between two entries of
// the folder it is on: what went of it is booked, and it is recorded as stopped partway, never as
// removed or cleaned around; a folder still being looked through is left untouched. The user's own
// clean takes the folder under way whole. What comes after is untouched either way. A clock that
// moves 100 ms at every read tells every entry removed.
TEST(CleanFiles, AQuitStopsARunNobodyAskedForInsideTheFolderItIsOn) {
  struct Case {
    const char* name;
    bool inside_items;
    int stop_at;
    bool kept_inside;
  };
  const Case cases[] = {
      {"while the folder is looked through", true, 1, false},
      {"inside the folder's walk", true, 6, false},
      {"inside a folder cleaned around a kept path", true, 6, true},
      {"the user's own clean", false, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CleanFixture f;
    testing::SteppingClock clock;
    clock.step_ns = 100'000'000;
    platform::Platform platform = on_clock(f, clock);
    std::map<fs::path, uint64_t> sizes;
    for (int i = 0; i < 24; ++i) {
      const std::string relative = "Temp/big/" + std::string(i < 12 ? "x/" : "y/z/") + std::to_string(i) + ".tmp";
      f.file(relative, 5000 + i);
      struct stat st;
      ASSERT_EQ(::lstat(f.host("Users/ana/" + relative).c_str(), &st), 0);
      sizes[f.host("Users/ana/" + relative)] = std::min(static_cast<uint64_t>(st.st_blocks) * 512,
                                                        static_cast<uint64_t>(st.st_size));
    }
    if (c.kept_inside) f.file("Temp/big/keep.txt");
    const std::vector<std::string> paths = {f.windows("Temp/big"), f.file("Temp/after.tmp")};
    StopAt sink(paths[0], c.stop_at);
    CleanRequest request{paths, std::nullopt, false, {}, &sink.stop};
    if (c.kept_inside) request.keep_paths = read_keep_list({f.windows("Temp/big/keep.txt")});
    request.stop_inside_items = c.inside_items;

    auto result = clean_files(platform, sink, request);

    ASSERT_TRUE(result.ok());
    const CleanResult& r = result.value();
    uint64_t gone = 0;
    size_t left = 0;
    for (const auto& [path, size] : sizes) {
      if (fs::exists(path)) {
        ++left;
      } else {
        gone += size;
      }
    }
    EXPECT_EQ(r.reclaimed_bytes, gone);
    EXPECT_TRUE(f.exists("Temp/after.tmp"));
    EXPECT_TRUE(r.cleaned_around_paths.empty());
    if (c.kept_inside) {
      EXPECT_TRUE(f.exists("Temp/big/keep.txt"));
    }
    if (!c.inside_items) {
      EXPECT_FALSE(f.exists("Temp/big"));
      EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
      EXPECT_EQ(r.untouched_paths, std::vector<std::string>{paths[1]});
      continue;
    }
    if (c.stop_at == 1) {
      EXPECT_EQ(left, sizes.size());
      EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
      EXPECT_EQ(r.untouched_paths, paths);
      continue;
    }
    EXPECT_GT(left, 0u);
    EXPECT_GT(gone, 0u);
    EXPECT_EQ(r.untouched_paths, std::vector<std::string>{paths[1]});
    ASSERT_EQ(r.errors.size(), 1u) << Json(r).dump();
    EXPECT_EQ(r.errors[0].path, paths[0]);
    EXPECT_EQ(r.errors[0].error, kStoppedPartwayNote);
    EXPECT_EQ(r.errors[0].freed_bytes, gone);
  }
}

TEST(CleanFiles, SpecialTargetsThatCannotBeReachedRemoveNothingAndSayWhy) {
  CleanFixture f;
  auto r = run(
      f, {"docker://", "docker://builder", "startup-reg://Run/Tool", "recyclebin://other", "ollama://backup/sha256-1"},
      {}, true);
  auto rec = records(r);
  ASSERT_EQ(rec.size(), 5u) << Json(r).dump();
  EXPECT_EQ(rec[0].second, "Unrecognised Docker item.");
  EXPECT_EQ(rec[1].second, "Docker didn't respond. Start Docker Desktop, then clean again.");
  // This machine has no registry at all, so the startup list cannot be opened.
  EXPECT_EQ(rec[2].second, "Couldn't open the startup list. Nothing was changed.");
  // Only the exact text is the Recycle Bin; this one is an ordinary path, and not a home path.
  EXPECT_EQ(rec[3], (std::pair<std::string, std::string>{"recyclebin://other", kOutside}));
  EXPECT_EQ(rec[4].first, "ollama://backup/sha256-1");
  EXPECT_TRUE(f.remover.calls.empty());
}

}  // namespace
}  // namespace kelpa
#endif
