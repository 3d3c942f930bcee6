/*
 * Starts the real kelpa-invoke through invoke_all, sends it a batch of JSON requests and checks
 * each answer line. The POSIX build's drive map and XDG data and config folders all point into a
 * temp folder. A table of command, arguments and expected answer covers argument errors and plain
 * bodies: the first test sends every row at once, drops event lines, matches answers back to rows
 * by id, then reads the settings files left on disk. The other tests seed damaged or older
 * settings files before the start and check how each is set aside or read. On Windows the file
 * compiles to one skipped test.
 */
#ifndef _WIN32
// The command surface as the page meets it, through the real kelpa-invoke: every name, its
// argument errors and the bodies that answer here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/fakes.h"
#include "support/invoke_process.h"

namespace kelpa {
namespace {

using testing::invoke_all;
using testing::TempDir;

// One row of the table. `args` is JSON text parsed when the request is built. `answer` is compared
// as parsed JSON, so key order and spacing in it don't matter.
struct Case {
  const char* cmd;
  const char* args;
  const char* answer;  // the answer line without its id
};

// A row's index is its request id. Duplicate commands such as the three clean_files rows still
// find their own expectation, and answers may arrive in any order. Cancel_scan shows that names
// are matched case-sensitively.
const Case kCases[] = {
    {"has_full_disk_access", "{}", R"({"ok":true,"value":true})"},
    {"open_full_disk_access_settings", "{}", R"({"ok":false,"error":"Full Disk Access is a macOS setting."})"},
    {"cancel_scan", R"({"control": 1})", R"({"ok":true,"value":null})"},
    {"Cancel_scan", "{}", R"({"ok":false,"error":"Command Cancel_scan not found"})"},
    {"clean_files", R"({"trashPaths": null})",
     R"({"ok":false,"error":"invalid args `paths` for command `clean_files`: command clean_files missing required key paths"})"},
    {"clean_files", R"({"paths": [], "trashPaths": [1]})",
     R"({"ok":false,"error":"invalid args `trashPaths` for command `clean_files`: invalid type: integer `1`, expected a string"})"},
    {"set_auto_clean_config", R"({"enabled": true, "intervalDays": 7.0})",
     R"({"ok":false,"error":"invalid args `intervalDays` for command `set_auto_clean_config`: invalid type: floating point `7.0`, expected u64"})"},
    {"set_monitor_config", R"({"enabled": 1})",
     R"({"ok":false,"error":"invalid args `enabled` for command `set_monitor_config`: invalid type: integer `1`, expected a boolean"})"},
    {"explore_path", R"({"path": false})",
     R"({"ok":false,"error":"invalid args `path` for command `explore_path`: invalid type: boolean `false`, expected a string"})"},
    {"set_selected_volumes", R"({"paths": "D:\\"})",
     R"({"ok":false,"error":"invalid args `paths` for command `set_selected_volumes`: invalid type: string \"D:\\\\\", expected a sequence"})"},
    {"get_monitor_config", R"({"extra": true})",
     R"({"ok":true,"value":{"monitorEnabled":false,"thresholdBytes":1073741824,"rearmBytes":1610612736,"renotifyHours":6,"lastNotifiedAt":0,"autoCleanEnabled":false,"autoCleanIntervalDays":7,"autoCleanOnLowDisk":true,"autoCleanBelowBytes":10000000000,"lastAutoCleanAt":0,"lastAutoCleanBytes":0,"lastAutoCleanTrigger":"","lastAutoCleanHeldAt":0,"autoCleanRuns":[],"keepPaths":[],"unplacedKeepPaths":[],"autoCleanHeld":""}})"},
    {"get_unreadable_settings", "{}", R"({"ok":true,"value":[]})"},
    {"set_selected_volumes", R"({"paths": ["C:\\"]})", R"({"ok":true,"value":null})"},
    // HOME lies outside the mapped drive here, so there is no home folder to clean in.
    {"clean_files", R"({"paths": [], "ignoreSystemWriteFailures": false, "keepPaths": []})",
     R"({"ok":false,"error":"Could not find USERPROFILE directory"})"},
    {"empty_trash", "{}", R"({"ok":true,"value":0})"},
    {"check_running_apps", R"({"names": []})", R"({"ok":true,"value":[]})"},
    {"take_auto_clean_runs", "{}", R"({"ok":true,"value":[]})"},
    // A run starts, and fails there for want of a home folder.
    {"run_auto_clean_now", "{}", R"({"ok":true,"value":true})"},
    {"delete_snapshots", R"({"ids": []})",
     R"({"ok":true,"value":{"success":true,"reclaimedBytes":0,"trashedBytes":0,"untouchedPaths":[],"errors":[],"gonePaths":[]}})"},
    // Without a home folder the explorer has nowhere to start.
    {"explore_path", R"({"path": "C:\\"})", R"({"ok":false,"error":"Could not find USERPROFILE directory"})"},
    {"explorer_roots", "{}", R"({"ok":false,"error":"Could not find USERPROFILE directory"})"},
    {"get_prescan_status", "{}",
     R"({"ok":true,"value":{"enabled":true,"active":false,"indexedDirs":0,"lastRunAt":0,"currentPath":""}})"},
    {"set_prescan_enabled", R"({"enabled": "no"})",
     R"({"ok":false,"error":"invalid args `enabled` for command `set_prescan_enabled`: invalid type: string \"no\", expected a boolean"})"},
};

TEST(InvokeCommands, AnswersEachCommandOrItsArgumentError) {
  TempDir root;
  std::filesystem::create_directories(root.path() / "c");
  std::vector<Json> requests;
  // Ids run 0 to N-1, so each id maps straight back to kCases[id].
  for (size_t i = 0; i < std::size(kCases); ++i) {
    requests.push_back({{"id", i}, {"cmd", kCases[i].cmd}, {"args", Json::parse(kCases[i].args)}});
  }
  // Only C: is mapped, onto root/c. HOME lies outside it, which is why the home-folder commands
  // answer with the USERPROFILE error.
  auto lines = invoke_all(requests, {{"KELPA_DRIVES", "C=" + root.str() + "/c"},
                                     {"XDG_DATA_HOME", root.str() + "/data"},
                                     {"XDG_CONFIG_HOME", root.str() + "/config"}});
  // Event lines carry no id and answer nothing. Removing them leaves one line per request, which
  // the size check below relies on.
  std::erase_if(lines, [](const Json& line) { return line.contains("event"); });
  ASSERT_EQ(lines.size(), std::size(kCases)) << Json(lines).dump();
  for (const Json& line : lines) {
    const Case& c = kCases[line["id"].get<size_t>()];
    Json expected = Json::parse(c.answer);
    Json actual = line;
    // The expected strings are written without an id, so it is stripped before the whole-object
    // comparison.
    actual.erase("id");
    if (std::string_view(c.cmd) == "get_monitor_config") {
      // A read is answered at once, on its own thread, so it may already see the record of the
      // auto-clean run that a later request starts.
      for (const char* record : {"lastAutoCleanAt", "lastAutoCleanBytes", "lastAutoCleanTrigger"}) {
        // Erasing from both sides keeps every other field of the body under exact comparison.
        actual["value"].erase(record);
        expected["value"].erase(record);
      }
    }
    EXPECT_EQ(actual, expected) << c.cmd << " " << c.args;
  }
  // The refused settings calls stored nothing: the monitor settings hold only the failed run's
  // record. The accepted selection wrote its (empty) file.
  std::ifstream monitor(root.path() / "data/com.kelpa.app/monitor_config.json");
  Json settings = Json::parse(std::string(std::istreambuf_iterator<char>(monitor), {}));
  // "manual" and 0 bytes come from the run_auto_clean_now row, whose run failed for want of a home
  // folder.
  EXPECT_EQ(settings["lastAutoCleanTrigger"], "manual");
  EXPECT_EQ(settings["lastAutoCleanBytes"], 0);
  // Still false although the table sent enabled true: that set_auto_clean_config call was refused
  // over intervalDays 7.0.
  EXPECT_EQ(settings["autoCleanEnabled"], false);
  EXPECT_EQ(settings["keepPaths"], Json::array());
  std::ifstream volumes(root.path() / "data/com.kelpa.app/scan_volumes.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(volumes), {}), "[]");
}

TEST(InvokeCommands, DamagedSettingsAreKeptAsideAndNamedOnlyByTheStartThatFoundThem) {
  TempDir root;
  std::filesystem::create_directories(root.path() / "c");
  auto folder = root.path() / "data/com.kelpa.app";
  std::filesystem::create_directories(folder);
  // Each file is damaged in a different way: a repeated key, an array with a number among its
  // strings, and an object left unclosed. The expected list below shows the program treats all
  // three as unreadable.
  const std::pair<const char*, const char*> damaged[] = {
      {"monitor_config.json", R"({"keepPaths": ["C:\\keep"], "keepPaths": []})"},
      {"scan_volumes.json", R"(["D:\\", 3])"},
      {"prescan_config.json", R"({"prescanEnabled": false)"},
  };
  for (const auto& [name, text] : damaged) std::ofstream(folder / name) << text;
  const testing::EnvChanges env = {{"KELPA_DRIVES", "C=" + root.str() + "/c"},
                                   {"XDG_DATA_HOME", root.str() + "/data"},
                                   {"XDG_CONFIG_HOME", root.str() + "/config"}};
  const std::vector<Json> requests = {
      {{"id", 1}, {"cmd", "get_unreadable_settings"}, {"args", Json::object()}},
      {{"id", 2}, {"cmd", "set_selected_volumes"}, {"args", {{"paths", Json::array()}}}},
      {{"id", 3}, {"cmd", "set_prescan_enabled"}, {"args", {{"enabled", true}}}},
      {{"id", 4}, {"cmd", "set_monitor_config"}, {"args", {{"enabled", false}}}},
  };
  // The first start must report all three copies in this order (monitor, volumes, prescan), and
  // every setter must still succeed by writing a fresh file.
  auto first = invoke_all(requests, env);
  Json expected = Json::array();
  for (const char* name : {"monitor_config.json", "scan_volumes.json", "prescan_config.json"})
    expected.push_back((folder / (std::string(name) + ".unreadable")).string());
  ASSERT_NE(testing::answer(first, 1), nullptr);
  // The answer is compared whole, id included, so nothing beyond the list of renamed copies may
  // appear.
  EXPECT_EQ(*testing::answer(first, 1), (Json{{"id", 1}, {"ok", true}, {"value", expected}}));
  for (int id = 2; id <= 4; ++id) EXPECT_EQ((*testing::answer(first, id))["ok"], true) << id;

  // A second process over the same folder reads only the files the setters just saved. So the
  // damage is named only by the start that moved it aside.
  auto second = invoke_all({requests[0]}, env);
  EXPECT_EQ((*testing::answer(second, 1))["value"], Json::array()) << "the next start reads the saved files";
  for (const auto& [name, text] : damaged) {
    std::ifstream kept(folder / (std::string(name) + ".unreadable"));
    // The aside copies must hold the damaged bytes unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text) << name;
  }
  size_t entries = 0;
  // Beside them, the empty files whose locks the saves took.
  for (auto& e : std::filesystem::directory_iterator(folder)) entries += e.path().extension() != ".lock";
  EXPECT_EQ(entries, 6u) << "three saved files and one copy of each damaged one";
}

// An earlier version listed a folder it cleaned around a kept path among the removed ones. Such a
// record, taken after an upgrade, names a folder still there as cleaned around; what is gone, a
// file still there, and every path of a record of this version stay as recorded.
TEST(InvokeCommands, AnOlderRunsFolderThatIsStillThereIsAnsweredAsCleanedAround) {
  TempDir root;
  for (const char* folder : {"c/cache/kept", "c/again"}) std::filesystem::create_directories(root.path() / folder);
  std::ofstream(root.path() / "c/cache/kept/notes.txt") << "mine";
  std::ofstream(root.path() / "c/log.txt") << "written again";
  auto folder = root.path() / "data/com.kelpa.app";
  std::filesystem::create_directories(folder);
  // The first record has no "cleanedAround" key, which marks it as written by the older version.
  // The second has the key, even though it is empty.
  std::ofstream(folder / "monitor_config.json") << R"({"autoCleanRuns": [
      {"at": 7, "bytes": 9, "trigger": "schedule", "paths": ["C:\\cache", "C:\\gone", "C:\\log.txt"]},
      {"at": 8, "bytes": 5, "trigger": "manual", "paths": ["C:\\again"], "cleanedAround": []}]})";
  const testing::EnvChanges env = {{"KELPA_DRIVES", "C=" + root.str() + "/c"},
                                   {"XDG_DATA_HOME", root.str() + "/data"},
                                   {"XDG_CONFIG_HOME", root.str() + "/config"}};
  auto lines = invoke_all({{{"id", 1}, {"cmd", "take_auto_clean_runs"}, {"args", Json::object()}}}, env);
  ASSERT_NE(testing::answer(lines, 1), nullptr);
  // In the older record, C:\cache still exists on disk (its kept subfolder holds notes.txt), so it
  // moves to cleanedAround. C:\gone is absent and C:\log.txt is a file, so both stay in paths. The
  // newer record keeps C:\again in paths although that folder still exists.
  EXPECT_EQ((*testing::answer(lines, 1))["value"], Json::parse(R"([
      {"at": 7, "bytes": 9, "trigger": "schedule", "paths": ["C:\\gone", "C:\\log.txt"], "cleanedAround": ["C:\\cache"]},
      {"at": 8, "bytes": 5, "trigger": "manual", "paths": ["C:\\again"], "cleanedAround": []}])"));
}

}  // namespace
}  // namespace kelpa
#else
#include <gtest/gtest.h>

// The Windows build keeps a named test that reports as skipped instead of vanishing from the list.
TEST(InvokeCommands, OnlyOnPosix) {
  GTEST_SKIP() << "its settings folders come from XDG_DATA_HOME and KELPA_DRIVES, which only the POSIX stand-in reads";
}
#endif
