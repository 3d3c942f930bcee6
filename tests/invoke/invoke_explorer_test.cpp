// The disk explorer and the folder-size cache through the real kelpa-invoke, on both builds: the
// places a walk starts from, the listing and every bad input's answer, a second listing from the
// cache, a clean that drops what it touched, and an indexer pass that fills the cache.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

#include <nlohmann/json.hpp>

#include "support/fakes.h"
#include "support/file_times.h"
#include "support/invoke_process.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::InvokeProcess;

// A home folder with a small tree, in a temp folder: drive C: of the POSIX stand-in, or the temp
// folder itself on Windows.
struct World {
  World() {
    file("docs/a.bin", 5000);
    file("docs/sub/b.bin", 20000);
    file("note.txt", 3);
    fs::create_directories(root.path() / "outside");
#ifndef _WIN32
    fs::create_directories(root.path() / "d/data");
    fs::create_directory_symlink(root.path() / "outside", host("link"));
#endif
    // Changed an hour ago: a folder changed just before its listing began is listed afresh.
    for (const char* folder : {"", "docs", "docs/sub"}) {
      EXPECT_TRUE(testing::set_written_at(host(folder), static_cast<uint64_t>(std::time(nullptr)) - 3600)) << folder;
    }
  }
  fs::path host(const std::string& relative) const { return root.path() / "c/Users/ana" / relative; }
  std::string win(const std::string& relative) const {
    std::string out = home;
    for (char c : "\\" + relative) out += c == '/' ? '\\' : c;
    return out;
  }
  void file(const std::string& relative, size_t bytes) {
    fs::create_directories(host(relative).parent_path());
    std::ofstream(host(relative), std::ios::binary) << std::string(bytes, 'x');
  }

  testing::TempDir root;
#ifdef _WIN32
  std::string home = root.str() + "\\c\\Users\\ana";
  std::string parent = root.str() + "\\c\\Users";
  testing::EnvChanges env{{"USERPROFILE", home}};
#else
  std::string home = "C:\\Users\\ana";
  std::string parent = "C:\\Users";
  testing::EnvChanges env{{"KELPA_DRIVES", "C=" + root.str() + "/c;D=" + root.str() + "/d"},
                          {"USERPROFILE", home},
                          {"XDG_DATA_HOME", root.str() + "/data"},
                          {"XDG_CONFIG_HOME", root.str() + "/config"}};
#endif
};

Json request(int id, const char* cmd, Json args = Json::object()) {
  return {{"id", id}, {"cmd", cmd}, {"args", std::move(args)}};
}

// Reads until the answer to `id`, keeping the events that came before it.
Json answer_to(InvokeProcess& tool, int id, std::vector<Json>* events = nullptr) {
  while (auto line = tool.next()) {
    if (line->contains("event")) {
      if (events) events->push_back(*line);
    } else if ((*line)["id"] == id) {
      return *line;
    }
  }
  ADD_FAILURE() << "no answer to " << id;
  return Json();
}

Json ask(InvokeProcess& tool, int id, const char* cmd, Json args = Json::object(),
         std::vector<Json>* events = nullptr) {
  tool.send(request(id, cmd, std::move(args)));
  return answer_to(tool, id, events);
}

TEST(InvokeExplorer, ListsOnlyWhatTheCleanerMayTouch) {
  World w;
  InvokeProcess tool(w.env);
  Json roots = ask(tool, 1, "explorer_roots");
  ASSERT_TRUE(roots["ok"].get<bool>()) << roots.dump();
  EXPECT_EQ(roots["value"][0], w.home);
#ifndef _WIN32
  EXPECT_EQ(roots["value"], Json({w.home, "D:\\"}));
#endif

  Json listed = ask(tool, 2, "explore_path", {{"path", "  "}});
  EXPECT_EQ(listed["value"]["path"], w.home);
  EXPECT_EQ(listed["value"]["isRoot"], true);
  EXPECT_EQ(listed["value"]["fromCache"], false);
  const Json& entries = listed["value"]["entries"];
  ASSERT_GE(entries.size(), 2u) << listed.dump();
  EXPECT_EQ(entries[0]["name"], "docs");
  EXPECT_EQ(entries[0]["path"], w.win("docs"));
  EXPECT_EQ(entries[0]["type"], "directory");
  EXPECT_FALSE(entries[0].contains("confidence"));
  EXPECT_EQ(entries[1]["name"], "note.txt");

  Json docs = ask(tool, 3, "explore_path", {{"path", w.win("docs")}});
  EXPECT_EQ(docs["value"]["isRoot"], false) << docs.dump();
  EXPECT_EQ(docs["value"]["entries"].size(), 2u);

  const std::string outside = "That folder is outside the areas Kelpa can manage";
  const std::string not_a_folder = "Not a folder: ";
  struct Case {
    std::string path;
    std::string error;
  };
  std::vector<Case> cases = {
      {w.parent, outside},
      {w.win("docs/.."), outside},
      {w.win("note.txt"), not_a_folder + w.win("note.txt")},
      {w.win("gone"), not_a_folder + w.win("gone")},
      {w.win("docs") + std::string(1, '\0') + "x", not_a_folder + w.win("docs") + std::string(1, '\0') + "x"},
      {"Q:\\data", not_a_folder + "Q:\\data"},
      {"\\\\?\\" + w.win("docs"), outside},
#ifndef _WIN32
      {"\\\\server\\share\\x", not_a_folder + "\\\\server\\share\\x"},
      {"C:\\", outside},
      {"d:\\", outside},
      {w.win("link"), outside},
#endif
  };
  int id = 10;
  for (const auto& c : cases) {
    Json refused = ask(tool, ++id, "explore_path", {{"path", c.path}});
    EXPECT_EQ(refused["ok"], false) << c.path << " " << refused.dump();
    EXPECT_EQ(refused.value("error", ""), c.error) << c.path;
  }
#ifndef _WIN32
  Json drive = ask(tool, 50, "explore_path", {{"path", "D:\\"}});
  EXPECT_EQ(drive["value"]["isRoot"], true) << drive.dump();
#endif
}

TEST(InvokeExplorer, ASecondListingComesFromTheCacheUntilACleanTouchesIt) {
  World w;
  InvokeProcess tool(w.env);
  EXPECT_EQ(ask(tool, 1, "set_prescan_enabled", {{"enabled", true}})["value"]["enabled"], true);
  const Json docs = {{"path", w.win("docs")}};
  EXPECT_EQ(ask(tool, 2, "explore_path", docs)["value"]["fromCache"], false);
  std::vector<Json> events;
  Json cached = ask(tool, 4, "explore_path", docs, &events);
  EXPECT_EQ(cached["value"]["fromCache"], true) << cached.dump();
  EXPECT_EQ(cached["value"]["entries"][0]["path"], w.win("docs\\sub"));
  for (const auto& event : events) EXPECT_NE(event["event"], "explore-progress");

  Json clean = ask(
      tool, 5, "clean_files",
      {{"paths", {w.win("docs/sub/b.bin")}}, {"ignoreSystemWriteFailures", false}, {"keepPaths", Json::array()}});
  ASSERT_TRUE(clean["ok"].get<bool>()) << clean.dump();
  Json live = ask(tool, 6, "explore_path", docs);
  EXPECT_EQ(live["value"]["fromCache"], false) << "the clean dropped the folder's entry";
  EXPECT_EQ(live["value"]["entries"].size(), 1u) << live.dump();

  Json off = ask(tool, 7, "set_prescan_enabled", {{"enabled", false}});
  EXPECT_EQ(off["value"]["enabled"], false) << off.dump();
  EXPECT_EQ(ask(tool, 8, "explore_path", docs)["value"]["fromCache"], false);
  EXPECT_EQ(ask(tool, 9, "explore_path", docs)["value"]["fromCache"], false) << "nothing read or stored while off";
  Json status = ask(tool, 10, "set_prescan_enabled", {{"enabled", true}});
  EXPECT_EQ(status["value"]["active"], false);
  EXPECT_EQ(status["value"]["lastRunAt"], 0);
}

TEST(InvokeExplorer, AnIndexerPassFillsTheCache) {
  World w;
  auto env = w.env;
  env["KELPA_SLEEP_DIVISOR"] = "2000";  // the first pass 60 ms in
  InvokeProcess tool(env);
  tool.send(request(1, "set_prescan_enabled", {{"enabled", true}}));
  bool started = false;
  while (auto line = tool.next()) {
    if (line->value("event", "") != "prescan-active") continue;
    if ((*line)["payload"] == true) started = true;
    if (started && (*line)["payload"] == false) break;
  }
  ASSERT_TRUE(started);
  Json status = ask(tool, 2, "get_prescan_status");
  EXPECT_GE(status["value"]["indexedDirs"].get<uint64_t>(), 3u) << status.dump();
  EXPECT_GT(status["value"]["lastRunAt"].get<uint64_t>(), 0u);
  Json docs = ask(tool, 3, "explore_path", {{"path", w.win("docs")}});
  EXPECT_EQ(docs["value"]["fromCache"], true) << docs.dump();
  EXPECT_EQ(docs["value"]["entries"][1]["name"], "a.bin");
  EXPECT_EQ(docs["value"]["entries"][1]["type"], "file");
#ifndef _WIN32
  std::ifstream saved(w.root.path() / "data/com.kelpa.app/prescan_cache.json");
  Json cache = Json::parse(std::string(std::istreambuf_iterator<char>(saved), {}));
  EXPECT_TRUE(cache["dirs"].contains(w.win("docs"))) << cache.dump();
#endif
}

#ifndef _WIN32
uint64_t wall_ns() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

void set_mtime_ns(const fs::path& folder, uint64_t ns) {
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
}

// Another process removes a folder's child while the explorer lists it, or a moment before: the
// folder's time lies within a second of the listing's start. The next listing is live and leaves
// the child out.
TEST(InvokeExplorer, AChangeStampedJustBeforeAListingMakesItsEntryStale) {
  World w;
  InvokeProcess tool(w.env);
  const Json docs = {{"path", w.win("docs")}};
  EXPECT_EQ(ask(tool, 1, "explore_path", docs)["value"]["fromCache"], false);
  // Half a second before the answer: after the listing began, or before it within the same second,
  // however long a loaded machine took to start it.
  const uint64_t answered = wall_ns();
  fs::remove_all(w.host("docs/sub"));
  set_mtime_ns(w.host("docs"), answered - 500'000'000);
  Json again = ask(tool, 2, "explore_path", docs);
  EXPECT_EQ(again["value"]["fromCache"], false) << again.dump();
  EXPECT_EQ(again["value"]["entries"].size(), 1u) << again.dump();
}

// A cache file as this version and an earlier one (measuring time in whole seconds, no "atn")
// wrote it, each folder's entry naming a child that is gone: an entry is served only when the
// folder changed more than a second before its measuring began, at the folder's own precision.
TEST(InvokeExplorer, AStoredEntryIsServedOnlyWhenItsFolderChangedWellBeforeItsMeasuring) {
  World w;
  constexpr uint64_t s = 1'000'000'000;
  const uint64_t second = wall_ns() / s - 10;
  struct Case {
    const char* folder;
    uint64_t atn;  // 0: written by an earlier version
    uint64_t mtime_ns;
    bool from_cache;
  };
  const Case cases[] = {
      {"old_same_second", 0, second * s + s / 2, false},
      {"old_second_before", 0, (second - 1) * s + s / 2, false},
      {"old_well_before", 0, (second - 5) * s, true},
      {"new_just_before", second * s + 6 * s / 10, second * s + 3 * s / 10, false},
      {"new_after", second * s + 2 * s / 10, second * s + 5 * s / 10, false},
      {"new_well_before", second * s + s / 2, (second - 2) * s, true},
  };
  Json dirs = Json::object();
  for (const auto& c : cases) {
    w.file(std::string(c.folder) + "/kept.bin", 10);
    set_mtime_ns(w.host(c.folder), c.mtime_ns);
    Json entry = {{"sz", 20}, {"at", second}, {"mt", c.mtime_ns / s}};
    if (c.atn != 0) entry["atn"] = c.atn;
    entry["ch"] = Json::array({{{"n", "gone.bin"}, {"s", 10}}, {{"n", "kept.bin"}, {"s", 10}}});
    dirs[w.win(c.folder)] = entry;
  }
  const fs::path data = w.root.path() / "data/com.kelpa.app";
  fs::create_directories(data);
  std::ofstream(data / "prescan_cache.json") << Json{{"dirs", dirs}}.dump();

  InvokeProcess tool(w.env);
  int id = 0;
  for (const auto& c : cases) {
    Json listed = ask(tool, ++id, "explore_path", {{"path", w.win(c.folder)}});
    EXPECT_EQ(listed["value"]["fromCache"], c.from_cache) << c.folder << " " << listed.dump();
    EXPECT_EQ(listed["value"]["entries"].size(), c.from_cache ? 2u : 1u) << c.folder;
  }
}
#endif

}  // namespace
}  // namespace kelpa
