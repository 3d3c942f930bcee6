// A clean as the front end runs it: the real kelpa-invoke over a fixture home, a real trash folder
// and a stand-in tasklist in System32 of drive C:.
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <nlohmann/json.hpp>

#include "support/fakes.h"
#include "support/invoke_process.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::answer;
using testing::invoke_all;
using testing::InvokeProcess;
using testing::TempDir;

// Gathers, in order, the payloads of the lines whose "event" equals name; replies carry no event,
// so value() yields "" and they are skipped.
std::vector<Json> events(const std::vector<Json>& lines, const std::string& name) {
  std::vector<Json> out;
  for (const auto& l : lines) {
    if (l.value("event", "") == name) out.push_back(l["payload"]);
  }
  return out;
}

// Here C: maps straight onto root, so the home is root/Users/ana and the tasklist is found in
// root/Windows/System32.
class InvokeClean : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file is written with 3000 bytes, so removing or trashing it gives nonzero byte counts.
    for (const char* f : {"AppData/Local/npm-cache/_cacache/index/a", "AppData/Local/npm-cache/_cacache/content/b",
                          "Downloads/setup-old.exe", "Documents/keep/thesis.docx",
                          "AppData/Roaming/Code/User/globalStorage/state.vscdb", "AppData/Local/Temp/later1.tmp",
                          "AppData/Local/Temp/later2.tmp"}) {
      write(home() / f);
    }
    // This file is outside ana's folder and is reached only through the ".." path, which must be
    // refused.
    write(root.path() / "Users/bob/diary.txt");
    fs::create_directories(tasklist().parent_path());
    // The script prints two CSV rows; slack.exe is the only row that RunningAppsComeFromTasklist
    // expects to match.
    std::ofstream(tasklist()) << "#!/bin/sh\n"
                                 "printf '\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\\r\\n'\n"
                                 "printf '\"slack.exe\",\"4120\",\"Console\",\"1\",\"95,112 K\"\\r\\n'\n";
    fs::permissions(tasklist(), fs::perms::owner_all);
  }
  fs::path tasklist() const { return root.path() / "Windows/System32/tasklist.exe"; }
  fs::path home() const { return root.path() / "Users/ana"; }
  static void write(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << std::string(3000, 'k');
  }
  // Two variables point kelpa-invoke at the fixture, and the third places the freedesktop trash
  // under root/xdg.
  std::map<std::string, std::optional<std::string>> env() {
    return {
        {"KELPA_DRIVES", "C=" + root.str()}, {"USERPROFILE", "C:\\Users\\ana"}, {"XDG_DATA_HOME", root.str() + "/xdg"}};
  }
  TempDir root;
};

TEST_F(InvokeClean, RemovesTrashesSkipsAndStopsWithTheExactTexts) {
  const std::vector<std::string> paths = {
      "C:\\Users\\ana\\AppData\\Local\\npm-cache",
      "C:\\Users\\ana\\Downloads\\setup-old.exe",
      "C:\\Users\\ana\\Documents\\keep\\thesis.docx",
      "C:\\Users\\ana\\AppData\\Roaming\\Code\\User\\globalStorage\\state.vscdb",
      "C:\\Users\\ana\\..\\bob\\diary.txt",
      "C:\\Users\\ana\\Downloads\\gone.zip",
      "docker://builder",
      "C:\\Users\\ana\\AppData\\Local\\Temp\\later1.tmp",
      "C:\\Users\\ana\\AppData\\Local\\Temp\\later2.tmp",
  };
  // Only setup-old.exe is trashed; the keep path with its trailing backslash covers thesis.docx
  // inside it.
  auto lines = invoke_all({{{"id", 1},
                            {"cmd", "clean_files"},
                            {"args",
                             {{"paths", paths},
                              {"trashPaths", {paths[1]}},
                              {"ignoreSystemWriteFailures", false},
                              {"keepPaths", {"C:\\Users\\ana\\Documents\\keep\\"}}}}}},
                          env());
  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& reply = *answer(lines, 1);
  ASSERT_TRUE(reply["ok"].get<bool>()) << reply.dump();
  const Json& value = reply["value"];
  // With ignoreSystemWriteFailures false, the failure at the seventh path leaves the eighth and
  // ninth untouched, matching "2 remaining items" in the last error.
  EXPECT_EQ(value["untouchedPaths"], Json({paths[7], paths[8]}));
  // What named nothing when the clean reached it was neither removed nor a failure.
  EXPECT_EQ(value["gonePaths"], Json({paths[5]}));
  EXPECT_EQ(value["errors"], Json::parse(R"([
    {"path":"C:\\Users\\ana\\Documents\\keep\\thesis.docx","error":"Skipped: on your Keep List"},
    {"path":"C:\\Users\\ana\\AppData\\Roaming\\Code\\User\\globalStorage\\state.vscdb","error":"Protected: this holds irreplaceable data and is never removed"},
    {"path":"C:\\Users\\ana\\..\\bob\\diary.txt","error":"Skipped: outside your user folder. Kelpa only removes files inside your own user folder and attached drives."},
    {"path":"docker://builder","error":"Docker didn't respond. Start Docker Desktop, then clean again."},
    {"path":"","error":"Stopped after the first failure, so 2 remaining items were not touched. Turn on \"Ignore System Write Failures\" in Settings to skip failures and keep going."}
  ])"));
  // reclaimedBytes comes from the deleted npm-cache and trashedBytes from setup-old.exe.
  EXPECT_GT(value["reclaimedBytes"].get<uint64_t>(), 0u);
  EXPECT_GT(value["trashedBytes"].get<uint64_t>(), 0u);
  // One event before each path it handled, the stop's path the last; a folder may add its own.
  std::vector<Json> before_each;
  // A progress event whose path equals paths[current - 1] marks the start of that path; events
  // from inside a folder share its current number but name a file below it, so they are left out.
  for (const auto& e : events(lines, "clean-progress")) {
    if (e["path"] == paths.at(e["current"].get<size_t>() - 1)) before_each.push_back(e["current"]);
  }
  // Seven starts, the last being the Docker stop; the eighth and ninth paths are never reached.
  EXPECT_EQ(before_each, (std::vector<Json>{1, 2, 3, 4, 5, 6, 7}));

  EXPECT_FALSE(fs::exists(home() / "AppData/Local/npm-cache"));
  EXPECT_FALSE(fs::exists(home() / "Downloads/setup-old.exe"));
  // The freedesktop layout keeps the moved file under files/ and its origin record under info/
  // with a .trashinfo suffix.
  EXPECT_TRUE(fs::exists(root.path() / "xdg/Trash/files/setup-old.exe"));
  EXPECT_TRUE(fs::exists(root.path() / "xdg/Trash/info/setup-old.exe.trashinfo"));
  for (const char* kept : {"Documents/keep/thesis.docx", "AppData/Roaming/Code/User/globalStorage/state.vscdb",
                           "AppData/Local/Temp/later1.tmp", "AppData/Local/Temp/later2.tmp"}) {
    EXPECT_TRUE(fs::exists(home() / kept)) << kept;
  }
  EXPECT_TRUE(fs::exists(root.path() / "Users/bob/diary.txt"));
}

// `folders` folders of `files` files of 100 bytes each below `top`.
void many_files(const fs::path& top, int folders, int files) {
  const std::string bytes(100, 'k');
  for (int d = 0; d < folders; ++d) {
    fs::path folder = top / std::to_string(d);
    fs::create_directories(folder);
    int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    for (int f = 0; f < files; ++f) {
      int fd = ::openat(at, (std::to_string(f) + ".tmp").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), 100);
      ::close(fd);
    }
    ::close(at);
  }
}

// A folder of 60,000 files takes long to remove: its removal is told as it goes, and a read sent
// meanwhile is answered while that folder is still going, long before the clean answers.
TEST_F(InvokeClean, AReadIsAnsweredAtOnceWhileALargeFolderIsRemovedAndShownMoving) {
  // The folder in Windows form, since every progress path inside it must start with big followed
  // by a backslash.
  const std::string big = "C:\\Users\\ana\\AppData\\Local\\Temp\\big";
  many_files(home() / "AppData/Local/Temp/big", 120, 500);
  // A long-running process is used instead of invoke_all so that a second request can be sent
  // while the clean is still going.
  InvokeProcess process(env());
  process.send({{"id", 1},
                {"cmd", "clean_files"},
                {"args", {{"paths", {big}}, {"ignoreSystemWriteFailures", false}, {"keepPaths", Json::array()}}}});
  // Events inside the folder are the progress events whose path is not the folder itself.
  auto inside = [&](const Json& line) {
    return line.value("event", "") == "clean-progress" && line["payload"]["path"] != big;
  };
  std::vector<Json> progress;
  std::optional<Json> line;
  // Waits for the first event inside the folder; no reply with an id may come before it.
  while ((line = process.next()) && !inside(*line)) {
    ASSERT_FALSE(line->contains("id")) << line->dump();
  }
  ASSERT_TRUE(line) << "no progress inside the folder";
  progress.push_back((*line)["payload"]);
  auto sent = std::chrono::steady_clock::now();
  process.send({{"id", 2}, {"cmd", "get_disk_status"}});
  std::optional<std::chrono::steady_clock::duration> read_took;
  size_t inside_after_read = 0;
  // Reads until the clean's reply with id 1; events have no id, so value() returns 0 for them.
  while ((line = process.next()) && line->value("id", 0) != 1) {
    if (line->value("id", 0) == 2) {
      read_took = std::chrono::steady_clock::now() - sent;
      EXPECT_TRUE((*line)["ok"].get<bool>()) << line->dump();
    } else if (inside(*line)) {
      progress.push_back((*line)["payload"]);
      // Counting the inside events after the read was answered shows the folder was still being
      // removed at that moment.
      if (read_took) ++inside_after_read;
    }
  }
  ASSERT_TRUE(line) << "the clean never answered";
  ASSERT_TRUE((*line)["ok"].get<bool>()) << line->dump();
  ASSERT_TRUE(read_took) << "the read was answered only after the clean";
  auto read_ms = std::chrono::duration_cast<std::chrono::milliseconds>(*read_took).count();
  std::cout << "get_disk_status answered in " << read_ms << " ms while the clean ran; " << progress.size()
            << " progress events inside the folder\n";
  // The folder was still going when the read was answered; the bound is loose for a loaded machine.
  EXPECT_GE(inside_after_read, 1u);
  EXPECT_LT(read_ms, 2000);
  EXPECT_GE(progress.size(), 5u);
  uint64_t bytes = 0;
  for (const auto& p : progress) {
    // All the events belong to the first and only path, and bytesReclaimed grows strictly from one
    // event to the next.
    EXPECT_EQ(p["current"], 1);
    EXPECT_EQ(p["path"].get<std::string>().rfind(big + "\\", 0), 0u) << p.dump();
    EXPECT_GT(p["bytesReclaimed"].get<uint64_t>(), bytes) << p.dump();
    bytes = p["bytesReclaimed"].get<uint64_t>();
  }
  // The last progress count cannot exceed the clean's final reclaimedBytes.
  EXPECT_LE(bytes, (*line)["value"]["reclaimedBytes"].get<uint64_t>());
  std::vector<Json> rest;
  // finish collects any remaining lines into rest and returns the exit status, which must be 0.
  EXPECT_EQ(process.finish(rest), 0);
  EXPECT_FALSE(fs::exists(home() / "AppData/Local/Temp/big"));
}

TEST_F(InvokeClean, TheRecycleBinIsScannedThenEmptied) {
  // A first run moves the file to the trash so that the scan finds exactly one item in the bin.
  auto trashed = invoke_all({{{"id", 1},
                              {"cmd", "clean_files"},
                              {"args",
                               {{"paths", {"C:\\Users\\ana\\Downloads\\setup-old.exe"}},
                                {"trashPaths", {"C:\\Users\\ana\\Downloads\\setup-old.exe"}},
                                {"ignoreSystemWriteFailures", false},
                                {"keepPaths", Json::array()}}}}},
                            env());
  uint64_t trashed_bytes = (*answer(trashed, 1))["value"]["trashedBytes"].get<uint64_t>();
  ASSERT_GT(trashed_bytes, 0u);

  auto scan = invoke_all(
      {{{"id", 1},
        {"cmd", "start_scan"},
        {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}}}}},
      env());
  const Json& trash = (*answer(scan, 1))["value"]["trash"];
  ASSERT_EQ(trash["items"].size(), 1u) << trash.dump();
  EXPECT_EQ(trash["items"][0]["path"], "recyclebin://all");
  EXPECT_EQ(trash["items"][0]["subItems"][0]["name"], "1 item");

  // Both empty_trash requests run in one process; the second has no args at all and still
  // succeeds.
  auto emptied = invoke_all(
      {{{"id", 1}, {"cmd", "empty_trash"}, {"args", Json::object()}}, {{"id", 2}, {"cmd", "empty_trash"}}}, env());
  uint64_t freed = (*answer(emptied, 1))["value"].get<uint64_t>();
  // The bytes freed must equal the size the scan reported for the bin.
  EXPECT_EQ(freed, trash["size"].get<uint64_t>());
  // Emptying an empty bin is success with nothing freed.
  EXPECT_EQ(*answer(emptied, 2), Json::parse(R"({"id":2,"ok":true,"value":0})"));
  // Each empty sends a trash-emptied event carrying its freed bytes, so the events are the first
  // amount followed by 0.
  EXPECT_EQ(events(emptied, "trash-emptied"), (std::vector<Json>{Json(freed), Json(0)}));
  EXPECT_TRUE(fs::is_empty(root.path() / "xdg/Trash/files"));
}

TEST_F(InvokeClean, RunningAppsComeFromTasklist) {
  auto lines = invoke_all({{{"id", 1},
                            {"cmd", "check_running_apps"},
                            {"args", {{"names", {"Google Chrome", "Slack", "Slack", "Discord"}}}}}},
                          env());
  // Slack comes back only once even though it is asked for twice; Chrome and Discord have no row
  // in the tasklist output.
  EXPECT_EQ(*answer(lines, 1), Json::parse(R"({"id":1,"ok":true,"value":["Slack"]})"));

  // A tasklist elsewhere on the search path never stands in for the one in System32.
  fs::create_directories(root.path() / "bin");
  // The script is moved out of System32 onto the PATH below, under the name tasklist.
  fs::rename(tasklist(), root.path() / "bin/tasklist");
  auto without = env();
  without["PATH"] = root.str() + "/bin:/usr/bin:/bin";
  lines = invoke_all({{{"id", 1}, {"cmd", "check_running_apps"}, {"args", {{"names", {"Slack"}}}}}}, without);
  // With System32's tasklist gone, the reply is success with an empty list rather than an error.
  EXPECT_EQ(*answer(lines, 1), Json::parse(R"({"id":1,"ok":true,"value":[]})"));
}

// The three malformed requests get their exact errors, and the clean with an empty paths list
// succeeds with all zeros.
TEST_F(InvokeClean, ArgumentsAreCheckedBeforeAnythingIsTouched) {
  auto lines = invoke_all({{{"id", 1},
                            {"cmd", "clean_files"},
                            {"args", {{"ignoreSystemWriteFailures", true}, {"keepPaths", Json::array()}}}},
                           {{"id", 2},
                            {"cmd", "clean_files"},
                            {"args",
                             {{"paths", {"C:\\Users\\ana\\Downloads\\setup-old.exe"}},
                              {"trashPaths", "C:\\Users\\ana\\Downloads\\setup-old.exe"},
                              {"ignoreSystemWriteFailures", true},
                              {"keepPaths", Json::array()}}}},
                           {{"id", 3}, {"cmd", "check_running_apps"}, {"args", {{"names", "Slack"}}}},
                           {{"id", 4},
                            {"cmd", "clean_files"},
                            {"args",
                             {{"paths", Json::array()},
                              {"trashPaths", nullptr},
                              {"ignoreSystemWriteFailures", false},
                              {"keepPaths", Json::array()}}}}},
                          env());
  // Leaving out the required paths key is reported by its name and the command's name.
  EXPECT_EQ((*answer(lines, 1))["error"],
            "invalid args `paths` for command `clean_files`: command clean_files missing required key paths");
  // A single string where a list is expected is rejected with its type and value quoted.
  EXPECT_EQ((*answer(lines, 2))["error"],
            "invalid args `trashPaths` for command `clean_files`: invalid type: string "
            "\"C:\\\\Users\\\\ana\\\\Downloads\\\\setup-old.exe\", expected a sequence");
  EXPECT_EQ((*answer(lines, 3))["error"],
            "invalid args `names` for command `check_running_apps`: invalid type: string \"Slack\", expected a "
            "sequence");
  // An empty paths list is valid and reports success with nothing done.
  EXPECT_EQ(
      *answer(lines, 4),
      Json::parse(
          R"({"id":4,"ok":true,"value":{"success":true,"reclaimedBytes":0,"trashedBytes":0,"untouchedPaths":[],"errors":[],"gonePaths":[]}})"));
  // The file survives because request 2 was rejected before anything was touched.
  EXPECT_TRUE(fs::exists(home() / "Downloads/setup-old.exe"));
}

}  // namespace
}  // namespace kelpa
#endif
