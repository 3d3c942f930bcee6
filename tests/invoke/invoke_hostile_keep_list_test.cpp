// The Keep List against the hostile tree: entries stored by this process or another, in every spelling
// Windows accepts, during a run and between two processes at once, each keep what it names and no more.
#include "invoke/canary_tree.h"

namespace kelpa {
namespace {

using namespace hostile;

#ifndef _WIN32
Json auto_clean_settings(int id, const std::vector<std::string>& keep, bool enabled = false, uint64_t days = 7) {
  return {
      {"id", id},
      {"cmd", "set_auto_clean_config"},
      {"args",
       {{"enabled", enabled}, {"intervalDays", days}, {"onLowDisk", false}, {"belowBytes", 0}, {"keepPaths", keep}}}};
}

// Reads the tool's lines into `lines` until one meets `done`; false when the output ended first.
bool read_until(testing::InvokeProcess& tool, std::vector<Json>& lines, const std::function<bool(const Json&)>& done) {
  for (auto line = tool.next(); line; line = tool.next()) {
    lines.push_back(*line);
    if (done(*line)) return true;
  }
  return false;
}

std::function<bool(const Json&)> answer_to(int id) {
  return [id](const Json& line) { return line.contains("id") && line["id"] == id; };
}

bool is_auto_clean_finished(const Json& line) { return line.value("event", "") == "auto-clean-finished"; }

// The canary tree's folders inside Temp that hold canaries.
std::vector<std::string> kept_temp_folders(const CanaryTree& tree) {
  return {tree.win("~\\AppData\\Local\\Temp\\sub"), tree.win("~\\AppData\\Local\\Temp\\other\\inner")};
}

// A Keep List stored while auto-clean removes a large cache binds every removal that starts after
// the answer. The test stops reading once the run comes to the cache, so the run soon waits on its
// own output while the change is stored and answered; every entry the run comes to after that
// answer stays, and so does every canary.
TEST(InvokeHostilePaths, AKeepListStoredDuringAutoCleanBindsTheRestOfTheRun) {
  CanaryTree tree;
  const fs::path cache = tree.home_host() / "AppData/Local/npm-cache";
  constexpr int kEntries = 3000;
  for (int i = 0; i < kEntries; ++i) write(cache / ("entry-" + std::to_string(i)), "cached");
  auto before = tree.sums();
  testing::InvokeProcess tool(auto_clean_env(tree));
  std::vector<Json> lines;
  std::vector<std::string> keep = kept_temp_folders(tree);
  tool.send(auto_clean_settings(1, keep));
  ASSERT_TRUE(read_until(tool, lines, answer_to(1)));
  tool.send({{"id", 2}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  auto in_cache = [](const Json& line) {
    return line.value("event", "") == "clean-progress" &&
           line["payload"]["path"].get<std::string>().find("npm-cache") != std::string::npos;
  };
  ASSERT_TRUE(read_until(tool, lines, in_cache));
  keep.push_back(tree.win("~\\AppData\\Local\\npm-cache"));
  tool.send(auto_clean_settings(3, keep));
  ASSERT_TRUE(read_until(tool, lines, answer_to(3)));
  EXPECT_TRUE(lines.back()["ok"].get<bool>()) << lines.back().dump();
  const size_t answered = lines.size();
  ASSERT_TRUE(read_until(tool, lines, is_auto_clean_finished));
  tool.close_input();
  tool.finish(lines);

  // The entry whose removal began before the answer (its first event came before it) may tell of
  // its removal after it.
  std::set<std::string> begun;
  for (size_t i = 0; i < answered; ++i) {
    if (in_cache(lines[i])) begun.insert(lines[i]["payload"]["path"].get<std::string>());
  }
  size_t after_answer = 0;
  for (size_t i = answered; i < lines.size(); ++i) {
    if (!in_cache(lines[i])) continue;
    std::string path = lines[i]["payload"]["path"];
    if (begun.count(path)) continue;
    std::string name = path.substr(path.find_last_of('\\') + 1);
    EXPECT_TRUE(exists_as_entry(cache / name)) << path;
    ++after_answer;
  }
  int stayed = 0;
  for (int i = 0; i < kEntries; ++i) stayed += exists_as_entry(cache / ("entry-" + std::to_string(i))) ? 1 : 0;
  EXPECT_GT(stayed, 0);
  EXPECT_GE(static_cast<size_t>(stayed), after_answer);
  EXPECT_EQ(tree.sums(), before);
}

// Every spelling of a folder that set_auto_clean_config stores keeps that folder from auto-clean;
// a text that names no one folder on a drive is refused with its reason, and the list in force
// stays.
TEST(InvokeHostilePaths, AStoredKeepListKeepsItsFolderInEverySpellingItAccepts) {
  CanaryTree tree;
  const fs::path temp = tree.home_host() / "AppData/Local/Temp";
  const std::string home = tree.home();
  const std::string drive_rest = home.substr(2);
  std::string slashed = home;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string upper = home;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::pair<std::string, std::string>> spellings = {
      {"device share", "\\\\.\\UNC\\localhost\\" + home.substr(0, 1) + "$" + drive_rest + "\\AppData\\Local\\Temp\\k1"},
      {"verbatim", "\\\\?\\" + home + "\\AppData\\Local\\Temp\\k2"},
      {"forward slashes", slashed + "/AppData/Local/Temp/k3/"},
      {"letter case", upper + "\\APPDATA\\LOCAL\\TEMP\\K4"},
      {"device drive", "\\\\.\\" + home + "\\AppData\\Local\\Temp\\k5"},
      {"verbatim share",
       "\\\\?\\UNC\\127.0.0.1\\" + home.substr(0, 1) + "$" + drive_rest + "\\AppData\\Local\\Temp\\k6"},
      // Win32 drops a name's trailing dots and spaces; Explorer's "Copy as path" adds quotes.
      {"a trailing dot", home + "\\AppData\\Local\\Temp\\k7."},
      {"a trailing space", home + "\\AppData\\Local\\Temp\\k8 "},
      {"Explorer's quotes", "\"" + home + "\\AppData\\Local\\Temp\\k9. \""},
  };
  std::vector<std::string> keep = kept_temp_folders(tree);
  for (const auto& [what, entry] : spellings) {
    std::string folder = "k" + std::to_string(keep.size() - 1);
    write(temp / folder / "kept.txt", "canary " + what);
    keep.push_back(entry);
  }
  write(temp / "refused/junk.bin", std::string(3000, 'j'));
  make_old_tree(temp);
  const std::vector<std::string> refused = {"%LOCALAPPDATA%\\Temp\\refused",
                                            "~\\AppData\\Local\\Temp\\refused",
                                            "AppData\\Local\\Temp\\refused",
                                            home.substr(0, 2) + "refused",
                                            drive_rest + "\\AppData\\Local\\Temp\\refused",
                                            home + "\\AppData\\..\\AppData\\Local\\Temp\\refused",
                                            "\\\\server\\share\\refused",
                                            "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\refused",
                                            "\\\\.\\PhysicalDrive0",
                                            home + "\\AppData\\Local\\Temp\\re\tfused",
                                            "\"" + home + "\\AppData\\Local\\Temp\\refused",
                                            ""};
  auto before = tree.sums();

  testing::InvokeProcess tool(auto_clean_env(tree));
  std::vector<Json> lines;
  tool.send(auto_clean_settings(1, keep));
  ASSERT_TRUE(read_until(tool, lines, answer_to(1)));
  EXPECT_EQ(lines.back()["value"]["keepPaths"], Json(keep)) << lines.back().dump();
  int id = 2;
  for (const auto& entry : refused) {
    SCOPED_TRACE(entry);
    std::vector<std::string> more = keep;
    more.push_back(entry);
    tool.send(auto_clean_settings(id, more));
    ASSERT_TRUE(read_until(tool, lines, answer_to(id++)));
    EXPECT_EQ(lines.back()["error"],
              "This Keep List entry is not a full path that starts with a drive letter, so Kelpa cannot tell which "
              "folder it keeps: " +
                  entry + ". Add the folder by its full path instead, starting with its drive letter.");
  }
  tool.send({{"id", id}, {"cmd", "get_monitor_config"}, {"args", Json::object()}});
  ASSERT_TRUE(read_until(tool, lines, answer_to(id)));
  EXPECT_EQ(lines.back()["value"]["keepPaths"], Json(keep));
  tool.send({{"id", id + 1}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  ASSERT_TRUE(read_until(tool, lines, is_auto_clean_finished));
  tool.close_input();
  tool.finish(lines);

  for (size_t i = 1; i <= spellings.size(); ++i) {
    EXPECT_TRUE(fs::exists(temp / ("k" + std::to_string(i)) / "kept.txt")) << spellings[i - 1].first;
  }
  EXPECT_FALSE(exists_as_entry(temp / "refused"));
  EXPECT_EQ(tree.sums(), before);
}

Json settings_in_file(const CanaryTree& tree) {
  std::ifstream in(monitor_config_file(tree));
  return Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::vector<std::string> keep_paths_in_file(const CanaryTree& tree) {
  return settings_in_file(tree)["keepPaths"].get<std::vector<std::string>>();
}

Json command(int id, const char* name, Json args = Json::object()) {
  return {{"id", id}, {"cmd", name}, {"args", std::move(args)}};
}

// A kept folder inside the npm cache and the junk beside it, which auto-clean empties.
struct KeptInCache {
  explicit KeptInCache(const CanaryTree& tree)
      : folder(tree.home_host() / "AppData/Local/npm-cache/_cacache"),
        kept(tree.win("~\\AppData\\Local\\npm-cache\\_cacache\\keepme")) {
    write(folder / "keepme/kept.txt", "the user's");
    write(folder / "junk.bin", std::string(3000, 'j'));
  }
  bool kept_whole() const { return fs::exists(folder / "keepme/kept.txt") && checksum(folder / "keepme/kept.txt"); }
  fs::path folder;
  std::string kept;
};

// An earlier Kelpa stored a Keep List entry this one cannot place (a share of another computer)
// beside one it can. The entry costs only itself: every setting and entry loads, the page is told
// it is not understood and that auto-clean holds, and nothing is removed (auto-clean, or a clean
// sent without the entry) until the user removes it; it stays in the file through every save.
// Once removed, auto-clean runs and the kept folder stays.
TEST(InvokeHostilePaths, AStoredKeepEntryThatCannotBePlacedCostsOnlyItself) {
  CanaryTree tree;
  KeptInCache cache(tree);
  std::vector<std::string> mended = kept_temp_folders(tree);
  mended.push_back(cache.kept);
  std::vector<std::string> stored = mended;
  stored.push_back("\\\\nas\\photos");
  write(monitor_config_file(tree),
        Json{{"autoCleanEnabled", true}, {"autoCleanIntervalDays", 3}, {"keepPaths", stored}}.dump());
  auto before = tree.sums();

  testing::InvokeProcess tool(auto_clean_env(tree));
  std::vector<Json> lines;
  tool.send(command(1, "get_monitor_config"));
  ASSERT_TRUE(read_until(tool, lines, answer_to(1)));
  const Json config = lines.back()["value"];
  EXPECT_EQ(config["autoCleanEnabled"], true);
  EXPECT_EQ(config["autoCleanIntervalDays"], 3);
  EXPECT_EQ(config["keepPaths"], Json(stored));
  EXPECT_EQ(config["unplacedKeepPaths"], Json::array({stored.back()}));
  EXPECT_NE(config["autoCleanHeld"].get<std::string>().find(stored.back()), std::string::npos) << config.dump();
  tool.send(command(2, "run_auto_clean_now"));
  ASSERT_TRUE(read_until(tool, lines, is_auto_clean_finished));
  EXPECT_EQ(lines.back()["payload"], false);
  tool.send(command(3, "clean_files",
                    {{"paths", {tree.win("~\\AppData\\Local\\npm-cache\\_cacache\\junk.bin")}},
                     {"ignoreSystemWriteFailures", true},
                     {"keepPaths", Json::array()}}));
  ASSERT_TRUE(read_until(tool, lines, answer_to(3)));
  const Json cleaned = lines.back()["value"];
  EXPECT_EQ(cleaned["reclaimedBytes"], 0) << cleaned.dump();
  EXPECT_NE(cleaned.dump().find("nas"), std::string::npos) << cleaned.dump();
  tool.send(command(4, "set_monitor_config", {{"enabled", true}}));
  ASSERT_TRUE(read_until(tool, lines, answer_to(4)));
  EXPECT_EQ(keep_paths_in_file(tree), stored);
  EXPECT_TRUE(fs::exists(cache.folder / "junk.bin"));

  // The user removes the entry on the page, which sends the list without it.
  tool.send(auto_clean_settings(5, mended));
  ASSERT_TRUE(read_until(tool, lines, answer_to(5)));
  EXPECT_EQ(lines.back()["value"]["autoCleanHeld"], "") << lines.back().dump();
  tool.send(command(6, "run_auto_clean_now"));
  ASSERT_TRUE(read_until(tool, lines, is_auto_clean_finished));
  EXPECT_EQ(lines.back()["payload"], true);
  tool.close_input();
  tool.finish(lines);

  EXPECT_FALSE(exists_as_entry(cache.folder / "junk.bin"));
  EXPECT_TRUE(cache.kept_whole());
  EXPECT_EQ(keep_paths_in_file(tree), mended);
  EXPECT_FALSE(fs::exists(monitor_config_file(tree).string() + ".unreadable"));
  EXPECT_EQ(tree.sums(), before);
}

// Two Kelpa processes on one data folder. B starts first; A then keeps a folder. B's auto-clean and
// its cleans judge by the list as stored when they run, so the folder stays; B's saves (of other
// settings, and of the list its page knew) keep A's entry; an entry the user removes in A stays
// removed through B's next save.
TEST(InvokeHostilePaths, AKeepEntryStoredByAnotherProcessBindsThisOnesRunsAndSaves) {
  CanaryTree tree;
  KeptInCache cache(tree);
  auto before = tree.sums();
  testing::InvokeProcess b(auto_clean_env(tree));
  std::vector<Json> b_lines;
  b.send(command(1, "get_monitor_config"));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(1)));

  // The canary tree's own kept folders inside Temp, and the one in the cache.
  const std::vector<std::string> temp_folders = kept_temp_folders(tree);
  std::vector<std::string> keep = temp_folders;
  keep.push_back(cache.kept);
  testing::InvokeProcess a(auto_clean_env(tree));
  std::vector<Json> a_lines;
  a.send(auto_clean_settings(1, keep));
  ASSERT_TRUE(read_until(a, a_lines, answer_to(1)));
  ASSERT_TRUE(a_lines.back()["ok"].get<bool>()) << a_lines.back().dump();
  EXPECT_EQ(keep_paths_in_file(tree), keep);

  b.send(command(2, "clean_files",
                 {{"paths", {cache.kept}}, {"ignoreSystemWriteFailures", true}, {"keepPaths", Json::array()}}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(2)));
  EXPECT_EQ(b_lines.back()["value"]["errors"][0]["error"], kKept) << b_lines.back().dump();
  b.send(command(3, "run_auto_clean_now"));
  ASSERT_TRUE(read_until(b, b_lines, is_auto_clean_finished));
  EXPECT_EQ(b_lines.back()["payload"], true);
  EXPECT_TRUE(cache.kept_whole());
  EXPECT_FALSE(exists_as_entry(cache.folder / "junk.bin"));
  b.send(command(4, "set_monitor_config", {{"enabled", true}}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(4)));
  b.send(auto_clean_settings(5, {}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(5)));
  EXPECT_EQ(b_lines.back()["value"]["keepPaths"], Json(keep)) << b_lines.back().dump();
  EXPECT_EQ(keep_paths_in_file(tree), keep);

  a.send(auto_clean_settings(2, temp_folders));
  ASSERT_TRUE(read_until(a, a_lines, answer_to(2)));
  b.send(command(6, "set_monitor_config", {{"enabled", false}}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(6)));
  EXPECT_EQ(b_lines.back()["value"]["keepPaths"], Json(temp_folders)) << b_lines.back().dump();
  EXPECT_EQ(keep_paths_in_file(tree), temp_folders);
  a.close_input();
  a.finish(a_lines);
  b.close_input();
  b.finish(b_lines);
  EXPECT_TRUE(cache.kept_whole());
  EXPECT_EQ(tree.sums(), before);
}

// Two Kelpa processes on one data folder. B starts; A switches auto-clean on every 3 days, runs it
// (it removes 50,000 bytes of junk from a cache) and ends. B's switching the monitor on keeps A's
// settings and A's run; A2 then switches auto-clean off, and B's page sending the settings it was
// answered with its new Keep List keeps it off. The run stays until B's page takes it for the
// Cleaning History.
TEST(InvokeHostilePaths, SettingsAndRunsStoredByAnotherProcessSurviveThisOnesSaves) {
  CanaryTree tree;
  const fs::path junk = tree.home_host() / "AppData/Local/npm-cache/_cacache/blob.bin";
  write(junk, std::string(50000, 'j'));
  auto before = tree.sums();
  EnvChanges env = auto_clean_env(tree);
#ifndef _WIN32
  // Switching auto-clean on turns start at login on: in the tree, not in this machine's session.
  env["XDG_CONFIG_HOME"] = (tree.root.path() / "config").string();
#endif
  testing::InvokeProcess b(env);
  std::vector<Json> b_lines;
  b.send(command(1, "get_monitor_config"));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(1)));

  std::vector<std::string> keep = kept_temp_folders(tree);
  {
    testing::InvokeProcess a(env);
    std::vector<Json> a_lines;
    a.send(auto_clean_settings(1, keep, true, 3));
    ASSERT_TRUE(read_until(a, a_lines, answer_to(1)));
    a.send(command(2, "run_auto_clean_now"));
    ASSERT_TRUE(read_until(a, a_lines, is_auto_clean_finished));
    EXPECT_EQ(a_lines.back()["payload"], true);
    a.close_input();
    a.finish(a_lines);
  }
  EXPECT_FALSE(exists_as_entry(junk));
  Json stored_by_a = settings_in_file(tree);
  ASSERT_EQ(stored_by_a["autoCleanRuns"].size(), 1u) << stored_by_a.dump();
  EXPECT_GE(stored_by_a["lastAutoCleanBytes"].get<uint64_t>(), 50000u) << stored_by_a.dump();

  b.send(command(2, "set_monitor_config", {{"enabled", true}}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(2)));
  Json expected = stored_by_a;
  expected["monitorEnabled"] = true;
  EXPECT_EQ(settings_in_file(tree), expected);
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(b_lines.back()["value"][key], value) << key;

  {
    testing::InvokeProcess a2(env);
    std::vector<Json> a2_lines;
    a2.send(auto_clean_settings(1, keep, false, 3));
    ASSERT_TRUE(read_until(a2, a2_lines, answer_to(1)));
    a2.close_input();
    a2.finish(a2_lines);
  }
  std::vector<std::string> more = keep;
  more.push_back(tree.win("~\\Docs"));
  b.send(auto_clean_settings(3, more, true, 3));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(3)));
  expected["autoCleanEnabled"] = false;
  expected["keepPaths"] = more;
  EXPECT_EQ(settings_in_file(tree), expected);

  b.send(command(4, "take_auto_clean_runs"));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(4)));
  EXPECT_EQ(b_lines.back()["value"], stored_by_a["autoCleanRuns"]);
  b.close_input();
  b.finish(b_lines);
  EXPECT_EQ(settings_in_file(tree)["autoCleanRuns"], Json::array());
  EXPECT_EQ(tree.sums(), before);
}

std::set<std::string> as_set(const Json& texts) { return texts.get<std::set<std::string>>(); }

// Two Kelpa processes start at once and each adds entries to the Keep List while the other does:
// one entry each, fifty times over, and forty each in a row, five times over. Every entry either
// added is stored and answered in both processes, and the folders kept stay through an auto-clean
// run, while the junk beside them goes.
TEST(InvokeHostilePaths, KeepEntriesTwoProcessesAddAtOnceAreAllKeptAndTheirFoldersStay) {
  constexpr int kTrials = 50;
  constexpr int kRounds = 5;
  constexpr int kAdditions = 40;
  CanaryTree tree;
  const fs::path cache = tree.home_host() / "AppData/Local/npm-cache/_cacache";
  write(cache / "kA/a.txt", "kept by A");
  write(cache / "kB/b.txt", "kept by B");
  write(cache / "junk.bin", std::string(3000, 'j'));
  auto before = tree.sums();
  const EnvChanges env = auto_clean_env(tree);
  auto entry = [&](const std::string& name) { return tree.win("~\\AppData\\Local\\npm-cache\\_cacache\\" + name); };

  // Each process sends its page's whole list with one entry more, answer after answer, while the
  // other does the same.
  auto race = [&](int additions, const std::string& a_name, const std::string& b_name) {
    std::error_code ec;
    fs::remove(monitor_config_file(tree), ec);
    testing::InvokeProcess a(env);
    testing::InvokeProcess b(env);
    std::vector<Json> a_lines;
    std::vector<Json> b_lines;
    std::vector<std::string> a_keep;
    std::vector<std::string> b_keep;
    std::set<std::string> added;
    for (int id = 1; id <= additions; ++id) {
      const std::string suffix = additions == 1 ? "" : std::to_string(id);
      a_keep.push_back(entry(a_name + suffix));
      b_keep.push_back(entry(b_name + suffix));
      added.insert({a_keep.back(), b_keep.back()});
      a.send(auto_clean_settings(id, a_keep));
      b.send(auto_clean_settings(id, b_keep));
      ASSERT_TRUE(read_until(a, a_lines, answer_to(id)));
      ASSERT_TRUE(read_until(b, b_lines, answer_to(id)));
      ASSERT_TRUE(a_lines.back()["ok"].get<bool>()) << a_lines.back().dump();
      ASSERT_TRUE(b_lines.back()["ok"].get<bool>()) << b_lines.back().dump();
    }
    EXPECT_EQ(as_set(Json(keep_paths_in_file(tree))), added);
    // B, started second, holds a copy of A's input: B ends first, so that A sees its input end.
    for (auto* side : {&b, &a}) {
      std::vector<Json> lines;
      side->send(command(additions + 1, "get_monitor_config"));
      ASSERT_TRUE(read_until(*side, lines, answer_to(additions + 1)));
      EXPECT_EQ(as_set(lines.back()["value"]["keepPaths"]), added) << lines.back().dump();
      side->close_input();
      side->finish(lines);
    }
  };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("forty each, round " + std::to_string(round));
    race(kAdditions, "a", "b");
  }
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("one each, trial " + std::to_string(trial));
    race(1, "kA", "kB");
  }

  testing::InvokeProcess runner(env);
  std::vector<Json> lines;
  runner.send(command(1, "run_auto_clean_now"));
  ASSERT_TRUE(read_until(runner, lines, is_auto_clean_finished));
  EXPECT_EQ(lines.back()["payload"], true);
  runner.close_input();
  runner.finish(lines);
  EXPECT_FALSE(exists_as_entry(cache / "junk.bin"));
  for (const char* kept : {"kA/a.txt", "kB/b.txt"}) EXPECT_TRUE(fs::exists(cache / kept)) << kept;
  EXPECT_EQ(tree.sums(), before);
}

// A Keep List entry Kelpa cannot place (older versions stored such a one) holds every run. The held
// run removes nothing and is recorded as held, so the page can say why, while the last run and the
// schedule counted from it stay as they were, in both processes and in the file; fifty times over,
// with another process saving its settings meanwhile.
TEST(InvokeHostilePaths, AHeldRunLeavesTheLastRunAndTheScheduleAsTheyWere) {
  constexpr int kTrials = 50;
  constexpr uint64_t kLastRun = 1'700'000'000;
  CanaryTree tree;
  KeptInCache cache(tree);
  auto before = tree.sums();
  const Json stored{{"autoCleanEnabled", true},
                    {"autoCleanIntervalDays", 7},
                    {"lastAutoCleanAt", kLastRun},
                    {"lastAutoCleanBytes", 4096},
                    {"lastAutoCleanTrigger", "schedule"},
                    {"autoCleanRuns", Json::array()},
                    {"keepPaths", {cache.kept, "%LOCALAPPDATA%\\Yarn\\Cache"}}};
  const EnvChanges env = auto_clean_env(tree);
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    write(monitor_config_file(tree), stored.dump());
    testing::InvokeProcess a(env);
    testing::InvokeProcess b(env);
    std::vector<Json> a_lines;
    std::vector<Json> b_lines;
    a.send(command(1, "run_auto_clean_now"));
    b.send(command(1, "set_monitor_config", {{"enabled", false}}));
    ASSERT_TRUE(read_until(a, a_lines, is_auto_clean_finished));
    EXPECT_EQ(a_lines.back()["payload"], false);
    ASSERT_TRUE(read_until(b, b_lines, answer_to(1)));
    // B, started second, holds a copy of A's input: B ends first, so that A sees its input end.
    for (auto [side, lines] : {std::pair{&b, &b_lines}, std::pair{&a, &a_lines}}) {
      side->send(command(2, "get_monitor_config"));
      ASSERT_TRUE(read_until(*side, *lines, answer_to(2)));
      const Json config = lines->back()["value"];
      EXPECT_EQ(config["lastAutoCleanAt"], kLastRun) << config.dump();
      EXPECT_EQ(config["lastAutoCleanBytes"], 4096);
      EXPECT_EQ(config["lastAutoCleanTrigger"], "schedule");
      EXPECT_GT(config["lastAutoCleanHeldAt"].get<uint64_t>(), kLastRun);
      EXPECT_EQ(config["autoCleanRuns"], Json::array());
      EXPECT_TRUE(config["autoCleanHeld"].get<std::string>().starts_with("On hold: Kelpa can't tell which folder"))
          << config.dump();
      side->close_input();
      side->finish(*lines);
    }
    const Json after = settings_in_file(tree);
    EXPECT_EQ(after["lastAutoCleanAt"], kLastRun);
    EXPECT_EQ(after["lastAutoCleanBytes"], 4096);
    EXPECT_EQ(after["lastAutoCleanTrigger"], "schedule");
    EXPECT_GT(after["lastAutoCleanHeldAt"].get<uint64_t>(), kLastRun);
    EXPECT_TRUE(fs::exists(cache.folder / "junk.bin"));
  }
  EXPECT_TRUE(cache.kept_whole());
  EXPECT_EQ(tree.sums(), before);
}

// Two Kelpa processes on one data folder: A runs auto-clean (it removes 30,000 bytes of junk from a
// cache) while B saves its monitor switch again and again. A's run and its bytes stay, in the file,
// in A, in B and in a process started afterwards; ten times over.
TEST(InvokeHostilePaths, AnAutoCleanRunStaysWhileAnotherProcessSavesItsSettings) {
  constexpr int kTrials = 10;
  constexpr int kSaves = 30;
  CanaryTree tree;
  const fs::path cache = tree.home_host() / "AppData/Local/npm-cache/_cacache";
  const fs::path junk = cache / "blob.bin";
  const Json stored{{"keepPaths", kept_temp_folders(tree)}};
  auto before = tree.sums();
  const EnvChanges env = auto_clean_env(tree);
  // `config` names A's run, and no other, as its last run and among the runs not yet taken.
  auto holds_the_run = [](const Json& config) {
    EXPECT_EQ(config["lastAutoCleanTrigger"], "manual") << config.dump();
    EXPECT_GE(config["lastAutoCleanBytes"].get<uint64_t>(), 30000u) << config.dump();
    ASSERT_EQ(config["autoCleanRuns"].size(), 1u) << config.dump();
    EXPECT_EQ(config["autoCleanRuns"][0]["bytes"], config["lastAutoCleanBytes"]);
    EXPECT_EQ(config["autoCleanRuns"][0]["at"], config["lastAutoCleanAt"]);
  };
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    write(monitor_config_file(tree), stored.dump());
    write(junk, std::string(30000, 'j'));
    make_old_tree(cache);
    testing::InvokeProcess a(env);
    testing::InvokeProcess b(env);
    std::vector<Json> a_lines;
    std::vector<Json> b_lines;
    a.send(command(1, "run_auto_clean_now"));
    for (int id = 1; id <= kSaves; ++id) b.send(command(id, "set_monitor_config", {{"enabled", false}}));
    ASSERT_TRUE(read_until(a, a_lines, is_auto_clean_finished));
    EXPECT_EQ(a_lines.back()["payload"], true);
    ASSERT_TRUE(read_until(b, b_lines, answer_to(kSaves)));
    EXPECT_FALSE(exists_as_entry(junk));
    const Json in_file = settings_in_file(tree);
    holds_the_run(in_file);
    // B, started second, holds a copy of A's input: B ends first, so that A sees its input end.
    for (auto [side, lines] : {std::pair{&b, &b_lines}, std::pair{&a, &a_lines}}) {
      side->send(command(kSaves + 1, "get_monitor_config"));
      ASSERT_TRUE(read_until(*side, *lines, answer_to(kSaves + 1)));
      const Json config = lines->back()["value"];
      holds_the_run(config);
      EXPECT_EQ(config["autoCleanRuns"], in_file["autoCleanRuns"]);
      side->close_input();
      side->finish(*lines);
    }
    testing::InvokeProcess later(env);
    std::vector<Json> later_lines;
    later.send(command(1, "get_monitor_config"));
    ASSERT_TRUE(read_until(later, later_lines, answer_to(1)));
    holds_the_run(later_lines.back()["value"]);
    EXPECT_EQ(later_lines.back()["value"]["autoCleanRuns"], in_file["autoCleanRuns"]);
    later.close_input();
    later.finish(later_lines);
  }
  EXPECT_EQ(tree.sums(), before);
}

// A thread swaps the parent folder for a link out of the home folder, over and over, while the
// tool cleans the path below it again and again, for good and by the Recycle Bin.
TEST(InvokeHostilePaths, AParentSwappedForALinkDuringCleansNeverLeadsOutside) {
  constexpr int kCleans = 400;
  constexpr auto kLongest = std::chrono::seconds(60);
  CanaryTree tree;
  for (int i = 1; i <= 4; ++i) write(tree.root.path() / ("outside/victim/more" + std::to_string(i) + ".txt"), "x");
  auto temp = tree.home_host() / "AppData/Local/Temp";
  fs::create_directories(temp / "par/victim");
  fs::create_directory_symlink(tree.root.path() / "outside", temp / "par-link");
  auto before = tree.sums();
  std::map<fs::path, uint64_t> outside_before;
  for (const auto& e : fs::recursive_directory_iterator(tree.root.path() / "outside")) {
    outside_before[e.path()] = checksum(e.path());
  }
  int real_folder = ::open((temp / "par").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    auto deadline = std::chrono::steady_clock::now() + kLongest;
    while (!stop && std::chrono::steady_clock::now() < deadline) {
      // Something to remove inside the real folder, wherever it stands now.
      if (::mkdirat(real_folder, "victim", 0755) == 0 || errno == EEXIST) {
        int victim = ::openat(real_folder, "victim", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (victim >= 0) {
          int f = ::openat(victim, "v.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
          if (f >= 0) ::close(f);
          ::close(victim);
        }
      }
      ::rename((temp / "par").c_str(), (temp / "par-swap").c_str());
      ::rename((temp / "par-link").c_str(), (temp / "par").c_str());
      ::rename((temp / "par-swap").c_str(), (temp / "par-link").c_str());
    }
  });
  std::vector<Json> requests;
  std::string victim = tree.win("~\\AppData\\Local\\Temp\\par\\victim");
  for (int i = 0; i < kCleans; ++i) {
    Json request = clean_request({victim}, {}, i % 2 == 1);
    request["id"] = i + 1;
    requests.push_back(request);
  }
  std::vector<Json> lines;
  try {
    lines = testing::invoke_all(requests, tree.env());
  } catch (...) {
  }
  stop = true;
  swapper.join();
  ::close(real_folder);

  EXPECT_EQ(tree.sums(), before);
  std::map<fs::path, uint64_t> outside_after;
  for (const auto& e : fs::recursive_directory_iterator(tree.root.path() / "outside")) {
    outside_after[e.path()] = checksum(e.path());
  }
  EXPECT_EQ(outside_after, outside_before);
  // The swap was seen both ways: some cleans were refused, some went through inside.
  int answered = 0, refused = 0, passed = 0;
  for (const auto& l : lines) {
    if (!l.contains("id")) continue;
    ++answered;
    const Json& errors = l["value"]["errors"];
    refused += !errors.empty() && errors[0]["error"] == kOutside;
    passed += errors.empty();
  }
  EXPECT_EQ(answered, kCleans);
  EXPECT_GT(refused, 0);
  EXPECT_GT(passed, 0);
}

// The scan offers a folder that holds a kept path with the size a clean of it frees.
TEST(InvokeHostilePaths, TheScanLeavesKeptBytesOutOfTheFolderThatHoldsThem) {
  CanaryTree tree;
  make_old_tree(tree.home_host() / "AppData/Local/Temp");
  auto size_of = [&](const std::string& keep) {
    auto lines = testing::invoke_all(
        {{{"id", 1},
          {"cmd", "start_scan"},
          {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", {keep}}}}}},
        tree.env());
    for (const auto& item : (*answer(lines, 1))["value"]["systemJunk"]["items"]) {
      for (const auto& row : item["subItems"]) {
        std::string path = row["path"];
        std::replace(path.begin(), path.end(), '/', '\\');
        if (path == tree.win("~\\AppData\\Local\\Temp\\other")) return row["size"].get<uint64_t>();
      }
    }
    return uint64_t{0};
  };
  struct stat st;
  ASSERT_EQ(::stat((tree.home_host() / "AppData/Local/Temp/other/inner/keepme.txt").c_str(), &st), 0);
  uint64_t kept = std::min<uint64_t>(st.st_blocks * 512, st.st_size);
  uint64_t whole = size_of(tree.win("~\\Unrelated"));
  ASSERT_GT(whole, kept);
  EXPECT_EQ(size_of(tree.win("~\\AppData\\Local\\Temp\\other\\inner")), whole - kept);
}

#endif

// Every spelling that Windows reads as a folder keeps that folder: trailing dots and spaces, which
// Win32 drops from each name, and the quotes of Explorer's "Copy as path". A Keep List entry that
// names no folder is never ignored: the clean and the scan refuse it and remove nothing.
const std::vector<std::string> kUnplacedKeepEntries = {
    "%LOCALAPPDATA%\\Temp\\other", "\"~\\AppData\\Local\\Temp\\other", "AppData\\Local\\Temp\\other"};

std::string unplaced_text(const std::string& entry) {
  return "This Keep List entry is not a full path that starts with a drive letter, so Kelpa cannot tell which "
         "folder it keeps: " +
         entry + ". Add the folder by its full path instead, starting with its drive letter.";
}

TEST(InvokeHostilePaths, AKeepListEntryKeepsWhatWindowsReadsItAs) {
  const std::vector<Selected> kept = {{"~\\AppData\\Local\\Temp\\sub", kKept},
                                      {"~\\AppData\\Local\\Temp\\sub\\kept.txt", kKept},
                                      {"~\\AppData\\Local\\Temp\\other\\inner", kKept}};
  const std::vector<HostileCase> cases = {
      {"kept folders spelled with a trailing dot",
       kept,
       {"~\\AppData\\Local\\Temp\\sub.", "~\\AppData\\Local\\Temp\\other\\inner."}},
      {"kept folders spelled with a trailing space, by the Recycle Bin",
       kept,
       {"~\\AppData\\Local\\Temp\\sub ", "~\\AppData\\Local\\Temp\\other\\inner. "},
       true},
      {"kept folders in Explorer's quotes",
       kept,
       {"\"~\\AppData\\Local\\Temp\\sub\"", "\"~\\AppData\\Local\\Temp\\other\\inner.\""}},
      {"a kept folder through the drive's share, spelled with a trailing dot",
       {{"~\\AppData\\Local\\Temp\\sub", kKept}},
       {"~localhost\\AppData\\Local\\Temp\\sub."}},
  };
  for (const auto& c : cases) run_case(c, the_tool);
}

TEST(InvokeHostilePaths, AKeepListEntryThatNamesNoFolderStopsTheCleanAndTheScan) {
  CanaryTree tree;
  const fs::path junk = tree.home_host() / "AppData/Local/Temp/other/junk.bin";
  auto before = tree.sums();
  for (const auto& given : kUnplacedKeepEntries) {
    const std::string entry = tree.win(given);
    SCOPED_TRACE(entry);
    std::vector<std::string> keep = {tree.win("~\\AppData\\Local\\Temp\\sub"), entry};
    Json scan = scan_request(2);
    scan["args"]["keepPaths"] = keep;
    auto lines = testing::invoke_all({clean_request({tree.win("~\\AppData\\Local\\Temp\\other"),
                                                     tree.win("~\\AppData\\Local\\Temp\\other\\junk.bin")},
                                                    keep, false),
                                      scan},
                                     tree.env());
    for (int id : {1, 2}) {
      ASSERT_NE(answer(lines, id), nullptr);
      EXPECT_EQ((*answer(lines, id))["error"], unplaced_text(entry)) << answer(lines, id)->dump().substr(0, 300);
    }
    EXPECT_TRUE(fs::exists(junk));
  }
  EXPECT_EQ(tree.sums(), before);
}

#ifndef _WIN32
// A stored settings file whose Keep List holds an entry that names no folder (an earlier Kelpa took
// it) is no damaged file: everything in it loads, the entry is shown as not understood and holds
// auto-clean, and the file stays as it was.
TEST(InvokeHostileFiles, AStoredKeepListEntryThatNamesNoFolderCostsOnlyItself) {
  CanaryTree tree;
  const fs::path folder = tree.root.path() / "data/com.kelpa.app";
  const std::vector<std::string> keep = {tree.win("~\\AppData\\Local\\Temp\\sub."), kUnplacedKeepEntries[0]};
  const std::string text = Json{{"autoCleanEnabled", true}, {"keepPaths", keep}}.dump();
  write(folder / "monitor_config.json", text);

  auto lines = testing::invoke_all({{{"id", 1}, {"cmd", "get_monitor_config"}, {"args", Json::object()}},
                                    {{"id", 2}, {"cmd", "get_unreadable_settings"}, {"args", Json::object()}}},
                                   tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& config = (*answer(lines, 1))["value"];
  EXPECT_EQ(config["autoCleanEnabled"], true);
  EXPECT_EQ(config["keepPaths"], Json(keep));
  EXPECT_EQ(config["unplacedKeepPaths"], Json::array({kUnplacedKeepEntries[0]}));
  EXPECT_NE(config["autoCleanHeld"], "");
  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 2))["value"], Json::array());
  std::ifstream stored(folder / "monitor_config.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), text);
}

// Projects is a link to D:\code: a folder kept by its D: path is offered by no path through the
// link, neither its build output nor its repository's leftover refs.
TEST(InvokeHostilePaths, AKeptFolderIsNeverOfferedThroughALinkIntoIt) {
  CanaryTree tree;
  const fs::path code = tree.root.path() / "d/code";
  testing::rewritten_repo(code / "app");
  write(code / "app/package.json", "{}");
  write(code / "app/dist/bundle.js", std::string(5000, 'b'));
  fs::create_directory_symlink(code, tree.home_host() / "Projects");
  EnvChanges env = tree.env();
  env["KELPA_DRIVES"] = *env["KELPA_DRIVES"] + ";D=" + (tree.root.path() / "d").string();
  auto offered = [&](const std::vector<std::string>& keep) {
    Json scan = scan_request(1);
    scan["args"]["keepPaths"] = keep;
    auto lines = testing::invoke_all({scan}, env);
    std::vector<std::string> paths;
    if (const Json* reply = answer(lines, 1)) collect_paths((*reply)["value"], paths);
    std::erase_if(paths, [](const std::string& p) {
      return p.find("Projects\\app") == std::string::npos && p.find("code\\app") == std::string::npos;
    });
    return paths;
  };
  const std::string via = tree.win("~\\Projects\\app");
  ASSERT_FALSE(offered({}).empty()) << "the link leads the scan to the project";
  for (const std::string& kept : {std::string("D:\\code\\app"), std::string("D:\\code\\app."), via}) {
    EXPECT_EQ(offered({kept}), std::vector<std::string>{}) << kept;
  }
}

#endif

}  // namespace
}  // namespace kelpa
