/*
 * Exercises SettingsFile on POSIX. Parsing is strict, refusing duplicate keys at any depth,
 * trailing values and bad UTF-8. Output is indented by two spaces. Saves carry a generation
 * number, an older one is dropped, and the file is replaced whole. Loading moves a file the caller
 * refuses aside to "<name>.unreadable", and a later save refuses to overwrite a file that could
 * not be moved aside. Other platforms get a single skipped test.
 */
#ifndef _WIN32
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/posix/posix_platform.h"
#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::TempDir;

TEST(SettingsFile, ParsesStrictly) {
  struct Case {
    const char* text;
    bool parses;
  };
  // Duplicate keys are looked for within each object only, so an array of two equal objects
  // parses. "\xc3\x28" is a UTF-8 lead byte followed by a byte that cannot continue it.
  const Case cases[] = {
      {R"({"a": 1, "b": {"a": 2}})", true},
      {R"([{"a": 1}, {"a": 1}])", true},
      {R"({"a": 1, "a": 2})", false},
      {R"({"b": {"a": 1, "a": 1}})", false},
      {R"({"a": 1} {"a": 1})", false},
      {"[\"\xc3\x28\"]", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_settings_json(c.text).has_value(), c.parses) << c.text;
}

TEST(SettingsFile, WritesTwoSpaceIndentationWithNoLineBreakAtTheEnd) {
  EXPECT_EQ(settings_json_text(Json::array()), "[]");
  // The backslash is escaped in JSON, each element sits on its own line, and no newline follows
  // the closing bracket.
  EXPECT_EQ(settings_json_text(Json({"D:\\", "e:/"})), "[\n  \"D:\\\\\",\n  \"e:/\"\n]");
}

TEST(SettingsFile, ReplacesTheFileWholeAndKeepsTheNewestOfRacingSaves) {
  TempDir dir;
  platform::PosixLocalData data(dir.str());
  SettingsFile file("x.json", 1u << 20);
  EXPECT_EQ(file.read(data), std::nullopt);
  // save returns "" on success and an error text otherwise.
  EXPECT_EQ(file.save(data, 2, "newer"), "");
  EXPECT_EQ(file.save(data, 1, "older"), "");  // a copy taken before the one on disk is dropped
  EXPECT_EQ(file.read(data), "newer");

  std::vector<std::thread> savers;
  // 37 threads save generations 3 through 39, each writing g*1000 copies of one letter. Whatever
  // order they finish in, the file must hold generation 39's text: 39000 copies of 'a'+13, 'n'.
  for (uint64_t g = 3; g < 40; ++g) {
    savers.emplace_back(
        [&, g] { EXPECT_EQ(file.save(data, g, std::string(g * 1000, static_cast<char>('a' + g % 26))), ""); });
  }
  for (auto& t : savers) t.join();
  EXPECT_EQ(file.read(data), std::string(39 * 1000, static_cast<char>('a' + 39 % 26)));
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path() / "com.kelpa.app")) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary file is left behind
}

// Loads `file` as a start does, with every text but "good" refused.
std::string load_once(platform::LocalData& data, SettingsFile& file) {
  // load hands the file's bytes to the callback, and the callback's return value says whether they
  // were accepted.
  std::string used;
  file.load(data, [&used](std::string_view bytes) {
    if (bytes != "good") return false;
    used = bytes;
    return true;
  });
  return used;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SettingsFile, AFileThatCannotBeUsedIsKeptAsideOnceAndSurvivesTheNextSave) {
  TempDir dir;
  platform::PosixLocalData data(dir.str());
  auto folder = dir.path() / "com.kelpa.app";
  std::string kept = (folder / "x.json.unreadable").string();
  {
    SettingsFile missing("x.json", 1u << 20);
    // A missing file gives nothing to the callback, keeps no copy and creates no file.
    EXPECT_EQ(load_once(data, missing), "");
    EXPECT_EQ(missing.kept_copy(), "");
    EXPECT_TRUE(names_in(folder).empty());
  }
  std::ofstream(folder / "x.json") << "damaged";
  SettingsFile first("x.json", 1u << 20);
  EXPECT_EQ(load_once(data, first), "");
  // The refused text is moved to x.json.unreadable beside it, and kept_copy reports that path.
  EXPECT_EQ(first.kept_copy(), kept);
  // The original name is free again, so the save succeeds.
  EXPECT_EQ(first.save(data, 1, "good"), "");

  // Later starts read the new file and keep no copy of their own; the first one stays.
  for (int start = 0; start < 3; ++start) {
    SettingsFile again("x.json", 1u << 20);
    EXPECT_EQ(load_once(data, again), "good");
    EXPECT_EQ(again.kept_copy(), "");
  }
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"x.json", "x.json.unreadable"}));
  EXPECT_EQ(data.read_file(kept, 1u << 20).value(), "damaged");

  // A file damaged again replaces the older copy rather than adding one.
  std::ofstream(folder / "x.json") << "damaged again";
  SettingsFile later("x.json", 1u << 20);
  EXPECT_EQ(load_once(data, later), "");
  // x.json itself is gone, because the new copy took the place of the older one.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"x.json.unreadable"}));
  EXPECT_EQ(data.read_file(kept, 1u << 20).value(), "damaged again");

  // What cannot be read at all (here a folder) is moved aside whole, without being opened.
  std::filesystem::create_directories(folder / "y.json" / "inside");
  SettingsFile folder_file("y.json", 1u << 20);
  EXPECT_EQ(load_once(data, folder_file), "");
  // The folder is moved with its contents still inside.
  EXPECT_TRUE(std::filesystem::is_directory(folder / "y.json.unreadable" / "inside"));
  EXPECT_EQ(folder_file.save(data, 1, "good"), "");
}

// With writes refused, the move aside fails, so kept_copy stays empty. The later save then
// refuses, names the path and the OS error, and leaves the one file untouched.
TEST(SettingsFile, AFileThatCannotBeKeptAsideIsNeverOverwritten) {
  testing::MemoryLocalData data;
  const std::string path = "/memory/com.kelpa.app/x.json";
  data.files[path] = "damaged";
  data.refuse_writes = true;
  SettingsFile file("x.json", 1u << 20);
  EXPECT_EQ(load_once(data, file), "");
  EXPECT_EQ(file.kept_copy(), "");
  data.refuse_writes = false;
  EXPECT_EQ(file.save(data, 1, "good"),
            "The settings file " + path + " could not be read and is left as it is: Access is denied. (os error 5)");
  EXPECT_EQ(data.files.at(path), "damaged");
  EXPECT_EQ(data.files.size(), 1u);
}

TEST(SettingsFile, AnUnknownDataFolderIsReportedByName) {
  // An empty data root gives no path; path() reports "unknown path" and save returns the same
  // text.
  platform::PosixLocalData data("");
  SettingsFile file("x.json", 1u << 20);
  EXPECT_EQ(file.path(data).error().text, "unknown path");
  EXPECT_EQ(file.save(data, 1, "{}"), "unknown path");
}

}  // namespace
}  // namespace kelpa
#else
#include <gtest/gtest.h>

TEST(SettingsFile, OnlyOnPosix) { GTEST_SKIP() << "reads and writes through the POSIX stand-in's local data folder"; }
#endif
