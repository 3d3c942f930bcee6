// The scan as a user's front end sees it, through the real kelpa-invoke over a small home folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/fakes.h"
#include "support/invoke_process.h"

namespace kelpa {
namespace {

using testing::answer;
using testing::invoke_all;
using testing::TempDir;

// The scan-status payloads in the order the scan must send them. The last one, the snapshots step,
// is expected only when the request sets scanSnapshots.
const std::vector<std::string> kStatusTexts = {
    "Scanning System Junk...",
    "Scanning the Recycle Bin...",
    "Scanning Developer Junk...",
    "Scanning AI & Python Caches...",
    "Scanning IDE & Editor Caches...",
    "Scanning AI Desktop Apps...",
    "Scanning Creative & Design Caches...",
    "Scanning Apps & Browsers...",
    "Scanning Uninstalled App Leftovers...",
    "Checking startup items...",
    "Scanning Large & Old Files...",
    "Finding duplicate files...",
    "Scanning Idle Project Dependencies...",
    "Scanning build output...",
    "Scanning virtual machine images...",
    "Checking installed toolchains...",
    "Checking for orphaned tool caches...",
    "Checking Xcode simulators...",
    "Checking iPhone and iPad files...",
    "Checking Docker...",
    "Checking AI agent history...",
    "Reviewing Downloads...",
    "Checking repositories for dead git refs...",
    "Checking local snapshots...",
};

// Builds a start_scan request with all three argument keys present, since a missing
// skipNodeModules is rejected (see RejectsUnknownCommandsAndBadArguments). Only the snapshots flag
// varies.
Json scan_request(int id, bool snapshots) {
  return {{"id", id},
          {"cmd", "start_scan"},
          {"args", {{"skipNodeModules", false}, {"scanSnapshots", snapshots}, {"keepPaths", Json::array()}}}};
}

// Keeps the payload of each scan-status event in arrival order. Reply lines have no "event" key,
// so value() falls back to "" and they are skipped.
std::vector<std::string> statuses(const std::vector<Json>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    if (l.value("event", "") == "scan-status") out.push_back(l["payload"].get<std::string>());
  }
  return out;
}

// Gives the tool a home that exists and holds one small file in Downloads.
class InvokeScan : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root.path() / "Users/ana/Downloads");
    std::ofstream(root.path() / "Users/ana/Downloads/notes.txt") << "hello";
  }
  // The home folder as the tool sees it: the POSIX stand-in maps drive C: onto the temp folder,
  // while Windows (and Wine) takes the temp folder's own path.
  std::string home() const {
#ifdef _WIN32
    return root.str() + "\\Users\\ana";
#else
    return "C:\\Users\\ana";
#endif
  }
  // HOME always names the temp home. A std::nullopt profile is what the HOME-fallback test passes
  // to leave USERPROFILE unset.
  testing::EnvChanges env(std::optional<std::string> profile) {
    return {{"KELPA_DRIVES", "C=" + root.str()}, {"USERPROFILE", profile}, {"HOME", root.str() + "/Users/ana"}};
  }
  TempDir root;
};

TEST_F(InvokeScan, AnnouncesEveryStepAndAnswersAllCategories) {
  for (bool snapshots : {false, true}) {
    // Each pass starts a fresh kelpa-invoke, so one flag's events never mix with the other's.
    auto lines = invoke_all({scan_request(1, snapshots)}, env(home()));
    ASSERT_NE(answer(lines, 1), nullptr);
    const Json& reply = *answer(lines, 1);
    ASSERT_TRUE(reply["ok"].get<bool>()) << reply.dump();
    std::vector<std::string> keys;
    for (auto& [key, value] : reply["value"].items()) keys.push_back(key);
    // The order checks rely on Json keeping keys in insertion order; alphabetical order would put
    // scanStartedAt before systemJunk.
    ASSERT_EQ(keys.size(), 26u);
    EXPECT_EQ(keys.front(), "systemJunk");
    // The snapshots category is answered in both passes, even when the scan did not ask for
    // snapshots.
    EXPECT_EQ(keys[24], "snapshots");
    // When the scan began, which its clean is handed back.
    EXPECT_EQ(keys.back(), "scanStartedAt");
    EXPECT_GT(reply["value"]["scanStartedAt"].get<uint64_t>(), 0u);
    // The local snapshots step is announced only when the scan asks for snapshots.
    std::vector<std::string> expected(kStatusTexts.begin(), kStatusTexts.end() - (snapshots ? 0 : 1));
    EXPECT_EQ(statuses(lines), expected);
  }
}

// Both an empty profile and a relative one, "Users\ana", are refused with the same error.
TEST_F(InvokeScan, AMissingOrUnusableHomeFailsTheScanWithoutEvents) {
  for (std::optional<std::string> profile :
       {std::optional<std::string>(""), std::optional<std::string>("Users\\ana")}) {
    auto lines = invoke_all({scan_request(1, false)}, env(profile));
    ASSERT_EQ(lines.size(), 1u) << "no scan-status may be sent";
    EXPECT_EQ(lines[0], Json::parse(R"({"id":1,"ok":false,"error":"Could not find USERPROFILE directory"})"));
  }
}

TEST_F(InvokeScan, DerivesTheHomeFolderFromHomeWhenUserProfileIsUnset) {
#ifdef _WIN32
  GTEST_SKIP() << "only the POSIX stand-in derives USERPROFILE from HOME";
#endif
  auto lines = invoke_all({scan_request(1, false)}, env(std::nullopt));
  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_TRUE((*answer(lines, 1))["ok"].get<bool>());
}

// Command names are matched case-sensitively, so "Start_Scan" is unknown. cancel_scan needs no
// args and answers null even though no scan runs.
TEST_F(InvokeScan, RejectsUnknownCommandsAndBadArguments) {
  auto lines = invoke_all(
      {{{"id", 1}, {"cmd", "Start_Scan"}, {"args", Json::object()}},
       {{"id", 2}, {"cmd", "start_scan"}, {"args", {{"scanSnapshots", false}, {"keepPaths", Json::array()}}}},
       {{"id", 3}, {"cmd", "cancel_scan"}}},
      env(home()));
  EXPECT_EQ((*answer(lines, 1))["error"], "Command Start_Scan not found");
  EXPECT_EQ((*answer(lines, 2))["error"],
            "invalid args `skipNodeModules` for command `start_scan`: command start_scan missing required key "
            "skipNodeModules");
  EXPECT_EQ(*answer(lines, 3), Json::parse(R"({"id":3,"ok":true,"value":null})"));
  EXPECT_TRUE(statuses(lines).empty());
}

}  // namespace
}  // namespace kelpa
