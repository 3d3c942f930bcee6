#ifndef _WIN32
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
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
  EXPECT_EQ(settings_json_text(Json({"D:\\", "e:/"})), "[\n  \"D:\\\\\",\n  \"e:/\"\n]");
}

TEST(SettingsFile, ReplacesTheFileWholeAndKeepsTheNewestOfRacingSaves) {
  TempDir dir;
  platform::PosixLocalData data(dir.str());
  SettingsFile file("x.json", 1u << 20);
  EXPECT_EQ(file.read(data), std::nullopt);
  EXPECT_EQ(file.save(data, 2, "newer"), "");
  EXPECT_EQ(file.save(data, 1, "older"), "");  // a copy taken before the one on disk is dropped
  EXPECT_EQ(file.read(data), "newer");

  std::vector<std::thread> savers;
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

TEST(SettingsFile, AnUnknownDataFolderIsReportedByName) {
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
