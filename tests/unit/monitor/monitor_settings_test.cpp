/*
 * Tests how the monitor and auto-clean settings are read from, merged into and written to a JSON
 * file in a real temporary data folder, so the suite builds only off Windows. Each Fixture ties a
 * map environment, a manual clock, the POSIX local data folder and a counting login item into one
 * platform. Tests write the file by hand, call load_monitor_config, then register_monitor_state so
 * the in-memory state also remembers the file as seen. Later set_* calls read the file again and
 * merge three ways: the file now ("stored"), the file as last seen ("seen") and this process's
 * memory ("mine").
 */
#ifndef _WIN32
#include "monitor/monitor_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/posix/posix_platform.h"
#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::ManualClock;
using testing::MapEnvironment;
using testing::TempDir;

// Counts what start at login was asked to do, and holds whether it is on.
class CountingLoginItem final : public platform::LoginItem {
 public:
  Expected<bool, platform::IoError> is_enabled() const override { return on; }
  // Every call counts, even when start at login is already on, so `enables` tells how many times a
  // save asked for it rather than how often its state changed.
  std::optional<platform::IoError> enable() override {
    ++enables;
    on = true;
    return std::nullopt;
  }
  // Leaves `enables` alone; tests call this directly to act as the user turning start at login off
  // outside the settings.
  std::optional<platform::IoError> disable() override {
    on = false;
    return std::nullopt;
  }
  int enables = 0;
  bool on = false;
};

// Records every rebuild of the tray menu.
class RecordingMenu final : public TrayMenu {
 public:
  // Each rebuild appends the switch it was given, so `ticks` lists the menu's states in order and
  // stays empty when no rebuild happened.
  void rebuild(bool monitor_enabled) override { ticks.push_back(monitor_enabled); }
  std::vector<bool> ticks;
};

// Member order matters: `platform` binds references to the members above it, and `local_data` is
// built from `dir`'s path, so `dir` must be constructed first. A new Fixture means a new empty
// folder, so nothing carries over between cases.
struct Fixture {
  TempDir dir;
  MapEnvironment env;
  testing::NoFiles fs;
  ManualClock clock;
  platform::PosixLocalData local_data{dir.str()};
  CountingLoginItem login;
  platform::Platform platform{.env = env, .fs = fs, .clock = clock, .local_data = local_data, .login_item = login};
  MonitorState state;
  RecordingMenu menu;

  // The settings file sits in an app folder under the temp dir; that folder does not exist until
  // write_file or a save creates it.
  std::filesystem::path file() const { return dir.path() / "com.kelpa.app" / "monitor_config.json"; }
  void write_file(const std::string& text) const {
    std::filesystem::create_directories(file().parent_path());
    // The text goes in exactly as given, with no line break added, so empty, truncated and
    // trailing-garbage cases reach the loader unchanged.
    std::ofstream(file()) << text;
  }
  // Returns the whole file; a missing file reads as an empty string.
  std::string read_file() const {
    std::ifstream in(file());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Any defect, whether a wrong type, a negative or fractional number, a duplicated key, text after
// the object, an array at the top, or an unclosed object, gives the whole default MonitorConfig;
// no field is salvaged from a broken file.
TEST(MonitorSettings, BrokenFilesGiveEveryDefault) {
  const char* files[] = {
      R"({"thresholdBytes": -1})",
      R"({"keepPaths": null})",
      R"({"renotifyHours": 6.0})",
      R"({"monitorEnabled": "true"})",
      R"({"monitorEnabled": true, "monitorEnabled": false})",
      R"({"monitorEnabled": true} trailing)",
      "{\"lastAutoCleanTrigger\": \"\xff\"}",
      R"([true])",
      R"({"monitorEnabled": true)",
  };
  // A fresh Fixture per text keeps one case's file from being read by the next.
  for (const char* text : files) {
    Fixture f;
    f.write_file(text);
    EXPECT_EQ(load_monitor_config(f.platform.local_data, f.state), MonitorConfig{}) << text;
  }
  Fixture missing;
  EXPECT_EQ(load_monitor_config(missing.platform.local_data, missing.state), MonitorConfig{});
  // Loading alone never creates the file; only a save writes it.
  EXPECT_FALSE(std::filesystem::exists(missing.file()));

  // A directory at the file's path cannot be opened as a file, and this too reads as defaults.
  Fixture unreadable;  // a folder where the file belongs cannot be read as one
  std::filesystem::create_directories(unreadable.file());
  EXPECT_EQ(load_monitor_config(unreadable.platform.local_data, unreadable.state), MonitorConfig{});
}

TEST(MonitorSettings, ADamagedFileGivesTheDefaultsAndIsKeptBesideTheNextSave) {
  const std::string good =
      R"({"autoCleanEnabled": true, "autoCleanIntervalDays": 3, "keepPaths": ["C:\\Users\\me\\keep"]})";
  std::string deep = "{\"keepPaths\": [\"C:\\\\a\"]";
  // Each pass opens one more nested object under an unknown key; 70 closing braces plus one for
  // the outer object balance the text, so only its depth counts as damage.
  for (int level = 0; level < 70; ++level) deep += ", \"unknown\": {\"x\": 1";
  deep += std::string(70, '}') + "}";
  const std::pair<const char*, std::string> defects[] = {
      {"a duplicated key", R"({"keepPaths": ["C:\\a"], "keepPaths": ["C:\\a"]})"},
      {"2^64", R"({"keepPaths": ["C:\\a"], "thresholdBytes": 18446744073709551616})"},
      {"-1", R"({"keepPaths": ["C:\\a"], "thresholdBytes": -1})"},
      {"1.5", R"({"keepPaths": ["C:\\a"], "renotifyHours": 1.5})"},
      {"NaN", R"({"keepPaths": ["C:\\a"], "thresholdBytes": NaN})"},
      {"1e400", R"({"keepPaths": ["C:\\a"], "thresholdBytes": 1e400})"},
      {"a number in the Keep List", R"({"keepPaths": ["C:\\a", 5]})"},
      {"an unknown key nested 70 deep", deep},
      {"a truncated file", good.substr(0, good.size() / 2)},
      {"trailing garbage", good + "x"},
      {"an empty file", ""},
      {"a text where a switch belongs", R"({"keepPaths": ["C:\\a"], "autoCleanEnabled": "true"})"},
  };
  for (const auto& [defect, text] : defects) {
    Fixture f;
    f.write_file(text);
    // register_monitor_state must come before snapshot_monitor_config, which reads the registered
    // state rather than the file.
    register_monitor_state(f.state, load_monitor_config(f.platform.local_data, f.state));
    EXPECT_EQ(*snapshot_monitor_config(f.state), MonitorConfig{}) << defect;
    std::string kept = f.file().string() + ".unreadable";
    EXPECT_EQ(f.state.file.kept_copy(), kept) << defect;
    // The save is what writes the kept copy; before it, only the path is recorded.
    ASSERT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, true).ok()) << defect;
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << defect;
    // After the save, the file loads cleanly again and holds the switch just stored.
    EXPECT_TRUE(load_monitor_config(f.platform.local_data, f.state).monitor_enabled) << defect;
  }
  // Spellings Windows reads as a folder load as they were written.
  const std::vector<std::string> placed = {"C:\\Users\\me\\keep", "\"C:\\Users\\me\\copied\"", "C:\\Users\\me\\dot.",
                                           "C:\\Users\\me\\space "};
  Fixture f;
  // Entries wrapped in quotes or ending in a dot or a space load as written, and the empty
  // kept_copy shows the file was not treated as damaged.
  f.write_file(Json{{"autoCleanEnabled", true}, {"keepPaths", placed}}.dump());
  EXPECT_EQ(keep_texts(load_monitor_config(f.platform.local_data, f.state).keep_paths), placed);
  EXPECT_EQ(f.state.file.kept_copy(), "");
}

// An earlier Kelpa stored Keep List entries that name no one folder on a drive. Each costs only
// itself: every other setting and entry loads, the entry stays through every save until the user
// removes it, the page is told it is not understood and that auto-clean holds, and no new such entry
// is taken.
TEST(MonitorSettings, AKeepListEntryThatCannotBePlacedCostsOnlyItself) {
  // Only the first entry starts with a drive letter; the answer below lists the other three, in
  // their stored order, as unplaced.
  const std::vector<std::string> stored = {"C:\\Users\\ana\\AppData\\Local\\npm-cache\\_cacache\\keepme",
                                           "\\\\nas\\photos", "%LOCALAPPDATA%\\x", "\"C:\\a"};
  Fixture f;
  f.write_file(Json{{"autoCleanEnabled", true}, {"autoCleanIntervalDays", 3}, {"keepPaths", stored}}.dump());
  register_monitor_state(f.state, load_monitor_config(f.platform.local_data, f.state));
  EXPECT_EQ(f.state.file.kept_copy(), "");
  MonitorConfig loaded = *snapshot_monitor_config(f.state);
  EXPECT_TRUE(loaded.auto_clean_enabled);
  EXPECT_EQ(loaded.auto_clean_interval_days, 3u);
  EXPECT_EQ(keep_texts(loaded.keep_paths), stored);
  EXPECT_TRUE(loaded.keep_paths[0].placed());
  Json answer = monitor_config_answer(loaded);
  EXPECT_EQ(answer["unplacedKeepPaths"], Json(std::vector<std::string>(stored.begin() + 1, stored.end())));
  // With unplaced entries present the answer carries a hold message naming \\nas\photos, the first
  // unplaced entry here; an empty string means no hold.
  EXPECT_EQ(answer["autoCleanHeld"],
            "On hold: Kelpa can't tell which folder the Keep List entry \\\\nas\\photos names, so it removes nothing "
            "by itself. Remove that entry, or add the folder again by its full path, starting with its drive letter.");
  EXPECT_EQ(answer["keepPaths"], Json(stored));

  // Saving an unrelated switch writes every stored entry back unchanged, the unplaced ones
  // included.
  ASSERT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, true).ok());
  EXPECT_EQ(Json::parse(f.read_file())["keepPaths"], Json(stored));
  // The page sends the list it holds: what is stored already is taken back as it is.
  ASSERT_TRUE(set_auto_clean_config(f.platform, f.state, {true, 3, true, 1, read_keep_list(stored)}).ok());
  EXPECT_EQ(Json::parse(f.read_file())["keepPaths"], Json(stored));
  // A new one is refused with its reason, and the list in force stays.
  auto more = stored;
  more.push_back("Docs\\keep");
  // A relative entry the file has never held is refused, and the answer's error text names it.
  EXPECT_EQ(set_auto_clean_config(f.platform, f.state, {true, 3, true, 1, read_keep_list(more)}).error().text,
            "This Keep List entry is not a full path that starts with a drive letter, so Kelpa cannot tell which "
            "folder it keeps: Docs\\keep. Add the folder by its full path instead, starting with its drive letter.");
  // The user removes the odd entries: auto-clean is held no longer.
  const std::vector<std::string> mended = {stored[0]};
  // Once only the placed entry remains, the save succeeds and the hold message is empty.
  auto answered = set_auto_clean_config(f.platform, f.state, {true, 3, true, 1, read_keep_list(mended)});
  ASSERT_TRUE(answered.ok());
  EXPECT_EQ(monitor_config_answer(answered.value())["autoCleanHeld"], "");
  EXPECT_EQ(Json::parse(f.read_file())["keepPaths"], Json(mended));
}

// Two Kelpa processes on one data folder: what either stores stays through the other's saves, what
// the user removes in either stays removed, and each removal sees the list as stored now.
TEST(MonitorSettings, AKeepListStoredByAnotherProcessSurvivesThisOnesSaves) {
  // Both states load the same file, so A and B start having seen the Keep List as {k}.
  Fixture a;
  const std::string k = "C:\\Users\\me\\k";
  const std::string x = "C:\\Users\\me\\x";
  a.write_file(Json{{"keepPaths", {k}}}.dump());
  register_monitor_state(a.state, load_monitor_config(a.platform.local_data, a.state));
  MonitorState b_state;
  register_monitor_state(b_state, load_monitor_config(a.platform.local_data, b_state));
  auto stored = [&] { return Json::parse(a.read_file())["keepPaths"].get<std::vector<std::string>>(); };

  // stored_keep_list reads the file now, so B sees A's addition of x though B's memory never held
  // it.
  ASSERT_TRUE(set_auto_clean_config(a.platform, a.state, {false, 7, true, 1, {k, x}}).ok());
  EXPECT_EQ(keep_texts(stored_keep_list(a.platform.local_data, b_state).value()), (std::vector<std::string>{k, x}));
  // B's saves of other settings, and its page sending the list it knew, keep A's entry.
  ASSERT_TRUE(set_monitor_enabled(a.platform, b_state, a.menu, true).ok());
  EXPECT_EQ(stored(), (std::vector<std::string>{k, x}));
  ASSERT_TRUE(set_auto_clean_config(a.platform, b_state, {true, 7, true, 1, {k}}).ok());
  EXPECT_EQ(stored(), (std::vector<std::string>{k, x}));
  // The user removes k in B: A's next save does not bring it back.
  ASSERT_TRUE(set_auto_clean_config(a.platform, b_state, {true, 7, true, 1, {}}).ok());
  EXPECT_EQ(stored(), (std::vector<std::string>{x}));
  // A still holds k in memory, but A had seen k and the file no longer has it, so the merge counts
  // it as removed elsewhere and A's save does not restore it.
  record_auto_clean(a.platform, a.state, 5, "manual");
  EXPECT_EQ(stored(), (std::vector<std::string>{x}));
  EXPECT_EQ(keep_texts(stored_keep_list(a.platform.local_data, a.state).value()), (std::vector<std::string>{x}));
  // A file whose Keep List cannot be read stops removals, and the list in memory stays.
  a.write_file(R"({"keepPaths": 5})");
  EXPECT_FALSE(stored_keep_list(a.platform.local_data, a.state).ok());
  EXPECT_EQ(keep_texts(snapshot_monitor_config(a.state)->keep_paths), (std::vector<std::string>{x}));
}

// Two processes on one data folder add Keep List entries at the same instant, over and over. Each
// change reads, merges and writes under the file's lock, so every entry either side added is
// stored. Two threads stand for the processes: the lock holds between them as between processes.
TEST(MonitorSettings, EntriesTwoProcessesAddAtOnceAreAllStored) {
  Fixture f;
  MonitorState other;
  register_monitor_state(f.state, load_monitor_config(f.platform.local_data, f.state));
  register_monitor_state(other, load_monitor_config(f.platform.local_data, other));
  constexpr int kEach = 40;
  std::set<std::string> added;
  // Each call sends only this side's own entries so far, one more each time; the other side's
  // entries reach the file only through the merge done under the lock.
  auto add = [&](MonitorState& state, const std::string& side) {
    std::vector<std::string> keep;
    for (int i = 0; i < kEach; ++i) {
      keep.push_back("C:\\Users\\me\\" + side + std::to_string(i));
      EXPECT_TRUE(set_auto_clean_config(f.platform, state, {false, 7, true, 1, read_keep_list(keep)}).ok());
    }
  };
  // The expected result: all 40 entries from each side, 80 in all.
  for (const char* side : {"a", "b"}) {
    for (int i = 0; i < kEach; ++i) added.insert("C:\\Users\\me\\" + std::string(side) + std::to_string(i));
  }
  // B runs on its own thread while A runs on this one, so their saves interleave.
  std::thread b([&] { add(other, "b"); });
  add(f.state, "a");
  b.join();
  // Compared as sets, since the stored order depends on how the two threads interleaved.
  EXPECT_EQ(Json::parse(f.read_file())["keepPaths"].get<std::set<std::string>>(), added);
  // Both states read the same final file, so each sees all 80 entries.
  for (MonitorState* state : {&f.state, &other}) {
    auto keep = keep_texts(stored_keep_list(f.platform.local_data, *state).value());
    EXPECT_EQ(std::set<std::string>(keep.begin(), keep.end()), added);
  }
}

// merged_keep_texts keeps what either side added since `seen` and drops what either side removed.
// Trace "both added and removed": stored {A,B,X}, seen {A,B}, mine {A,C}; B was removed here, X
// was added elsewhere and C here, giving {A,X,C}, the stored order first, then this side's
// additions. An entry both sides added appears once.
TEST(MonitorSettings, MergesWhatEachSideChangedSinceTheFileWasSeen) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char* what;
    Texts stored, seen, mine, merged;
  };
  const Case cases[] = {
      {"nothing changed", {"A"}, {"A"}, {"A"}, {"A"}},
      {"the other side added", {"A", "X"}, {"A"}, {"A"}, {"A", "X"}},
      {"this side added", {"A"}, {"A"}, {"A", "C"}, {"A", "C"}},
      {"this side removed", {"A", "B"}, {"A", "B"}, {"A"}, {"A"}},
      {"the other side removed", {"A"}, {"A", "B"}, {"A", "B"}, {"A"}},
      {"both added and removed", {"A", "B", "X"}, {"A", "B"}, {"A", "C"}, {"A", "X", "C"}},
      {"both added the same", {"A", "C"}, {"A"}, {"A", "C"}, {"A", "C"}},
  };
  for (const auto& c : cases) EXPECT_EQ(merged_keep_texts(c.stored, c.seen, c.mine), c.merged) << c.what;
}

// A run that removed one file, named by its time.
AutoCleanRun run_at(uint64_t at, uint64_t bytes = 1000) {
  // The path ends in the run's time, so runs at different times also differ in their paths.
  return {at, bytes, "manual", {"C:\\Users\\me\\cache\\" + std::to_string(at)}};
}

// Each side's changes since the file was seen (`seen`): the other side's in `stored`, this side's
// in `mine`.
TEST(MonitorSettings, MergesEverySettingAndEveryRunEachSideChangedSinceTheFileWasSeen) {
  using Runs = std::vector<AutoCleanRun>;
  struct Case {
    const char* what;
    MonitorConfig stored, seen, mine, merged;
  };
  // Rules shown: a field this side changed since `seen` keeps its value, otherwise the file's
  // value wins, even when this side switched something off; runs merge like the Keep List and sort
  // by time; the last run is the later one; last_notified_at takes the larger time.
  const Case cases[] = {
      {"nothing changed", {}, {}, {}, {}},
      {"the other side switched auto-clean on and ran; this side switched the monitor on",
       {.auto_clean_enabled = true,
        .auto_clean_interval_days = 3,
        .last_auto_clean_at = 100,
        .last_auto_clean_bytes = 50000,
        .last_auto_clean_trigger = "manual",
        .auto_clean_runs = {run_at(100, 50000)}},
       {},
       {.monitor_enabled = true},
       {.monitor_enabled = true,
        .auto_clean_enabled = true,
        .auto_clean_interval_days = 3,
        .last_auto_clean_at = 100,
        .last_auto_clean_bytes = 50000,
        .last_auto_clean_trigger = "manual",
        .auto_clean_runs = {run_at(100, 50000)}}},
      {"a setting this side changed keeps its value",
       {.auto_clean_interval_days = 3},
       {},
       {.auto_clean_interval_days = 14},
       {.auto_clean_interval_days = 14}},
      {"a setting only the file sets follows the file",
       {.threshold_bytes = 5, .renotify_hours = 0},
       {},
       {},
       {.threshold_bytes = 5, .renotify_hours = 0}},
      {"this side switched off what the file still has on",
       {.auto_clean_enabled = true},
       {.auto_clean_enabled = true},
       {},
       {}},
      {"both ran: both runs in time order, the last run the newer one",
       {.last_auto_clean_at = 200,
        .last_auto_clean_bytes = 7,
        .last_auto_clean_trigger = "schedule",
        .auto_clean_runs = {run_at(200, 7)}},
       {},
       {.last_auto_clean_at = 100,
        .last_auto_clean_bytes = 50000,
        .last_auto_clean_trigger = "manual",
        .auto_clean_runs = {run_at(100, 50000)}},
       {.last_auto_clean_at = 200,
        .last_auto_clean_bytes = 7,
        .last_auto_clean_trigger = "schedule",
        .auto_clean_runs = {run_at(100, 50000), run_at(200, 7)}}},
      {"this side's later run that removed nothing is the last run; the other's stays listed",
       {.last_auto_clean_at = 100, .last_auto_clean_bytes = 50000, .auto_clean_runs = {run_at(100, 50000)}},
       {},
       {.last_auto_clean_at = 150, .last_auto_clean_trigger = "schedule"},
       {.last_auto_clean_at = 150, .last_auto_clean_trigger = "schedule", .auto_clean_runs = {run_at(100, 50000)}}},
      {"the other side's page took a run; this side's new one stays",
       {.auto_clean_runs = Runs{}},
       {.auto_clean_runs = {run_at(1)}},
       {.auto_clean_runs = {run_at(1), run_at(3)}},
       {.auto_clean_runs = {run_at(3)}}},
      {"this side's page took a run; the other side's new one stays",
       {.auto_clean_runs = {run_at(1), run_at(2)}},
       {.auto_clean_runs = {run_at(1)}},
       {},
       {.auto_clean_runs = {run_at(2)}}},
      {"both notified: the later time counts",
       {.last_notified_at = 500},
       {.last_notified_at = 100},
       {.last_notified_at = 400},
       {.last_notified_at = 500}},
      {"both changed the Keep List",
       {.keep_paths = {"C:\\a", "C:\\x"}},
       {.keep_paths = {"C:\\a", "C:\\b"}},
       {.keep_paths = {"C:\\a", "C:\\c"}},
       {.keep_paths = {"C:\\a", "C:\\x", "C:\\c"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(merged_monitor_config(c.stored, c.seen, c.mine), c.merged) << c.what;
}

// The merge sorts all runs by time and drops the oldest past kAutoCleanRunsKept. Trace: stored at
// 10, 20, …, plus mine at 15 and 1000; that is two too many, so 10 and 15 go, leaving 20 first and
// 1000 last.
TEST(MonitorSettings, MergedRunsKeepTheNewestTwenty) {
  std::vector<AutoCleanRun> stored;
  for (uint64_t at = 1; at <= kAutoCleanRunsKept; ++at) stored.push_back(run_at(at * 10));
  auto merged = merged_auto_clean_runs(stored, {}, {run_at(15), run_at(1000)});
  ASSERT_EQ(merged.size(), kAutoCleanRunsKept);
  EXPECT_EQ(merged.front(), run_at(20));
  EXPECT_EQ(merged.back(), run_at(1000));
}

// Unknown members such as "color" are skipped, and members that are absent keep their default
// values.
TEST(MonitorSettings, ReadsPresentMembersAndIgnoresUnknownOnes) {
  Fixture f;
  f.write_file(R"({"monitorEnabled": true, "color": "red", "keepPaths": ["C:\\a"], "thresholdBytes": 5})");
  MonitorConfig expected;
  expected.monitor_enabled = true;
  expected.keep_paths = {"C:\\a"};
  expected.threshold_bytes = 5;
  EXPECT_EQ(load_monitor_config(f.platform.local_data, f.state), expected);
}

// Saves use two-space indenting, a fixed member order and no final line break, and the unknown
// "color" from the file is not written back. The last check shows that what is saved loads back
// equal to the state in memory.
TEST(MonitorSettings, SavesThePrettyPrintedRecordWithoutATrailingLineBreak) {
  Fixture f;
  f.write_file(R"({"color": "red"})");
  register_monitor_state(f.state, load_monitor_config(f.platform.local_data, f.state));
  ASSERT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, true).ok());
  EXPECT_EQ(
      f.read_file(),
      "{\n  \"monitorEnabled\": true,\n  \"thresholdBytes\": 1073741824,\n  \"rearmBytes\": 1610612736,\n"
      "  \"renotifyHours\": 6,\n  \"lastNotifiedAt\": 0,\n  \"autoCleanEnabled\": false,\n"
      "  \"autoCleanIntervalDays\": 7,\n  \"autoCleanOnLowDisk\": true,\n  \"autoCleanBelowBytes\": 10000000000,\n"
      "  \"lastAutoCleanAt\": 0,\n  \"lastAutoCleanBytes\": 0,\n  \"lastAutoCleanTrigger\": \"\",\n"
      "  \"lastAutoCleanHeldAt\": 0,\n  \"autoCleanRuns\": [],\n  \"keepPaths\": []\n}");
  AutoCleanSettings s{true, 7, true, 1, {"C:\\x", "C:\\y"}};
  ASSERT_TRUE(set_auto_clean_config(f.platform, f.state, s).ok());
  EXPECT_NE(f.read_file().find("\"keepPaths\": [\n    \"C:\\\\x\",\n    \"C:\\\\y\"\n  ]\n}"), std::string::npos);
  EXPECT_EQ(load_monitor_config(f.platform.local_data, f.state), *snapshot_monitor_config(f.state));
}

// The interval is clamped into 1 to 90: 0 is stored as 1 and 365 as 90.
TEST(MonitorSettings, AutoCleanHoldsTheIntervalToOneToNinetyDays) {
  const std::pair<uint64_t, uint64_t> cases[] = {{0, 1}, {1, 1}, {30, 30}, {90, 90}, {365, 90}};
  for (auto [given, stored] : cases) {
    Fixture f;
    auto answer = set_auto_clean_config(f.platform, f.state, {false, given, true, 1, {}});
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer.value().auto_clean_interval_days, stored) << given;
  }
}

// The first switch-on stamps last_auto_clean_at with the wall clock, 1000, and later changes keep
// it even after the clock moves to 2000. Login is requested on each off-to-on change only: at 439
// and 442, but not at 443, which was already on, so the count is 2; the monitor switch-on makes it
// 3, and switching off adds none.
TEST(MonitorSettings, TheFirstSwitchOnStartsTheScheduleAndEverySwitchOnAsksForStartAtLogin) {
  Fixture f;
  f.clock.wall = 1000;
  EXPECT_EQ(set_auto_clean_config(f.platform, f.state, {true, 7, true, 1, {}}).value().last_auto_clean_at, 1000u);
  f.clock.wall = 2000;
  EXPECT_EQ(set_auto_clean_config(f.platform, f.state, {false, 7, true, 1, {}}).value().last_auto_clean_at, 1000u);
  EXPECT_EQ(set_auto_clean_config(f.platform, f.state, {true, 7, true, 1, {}}).value().last_auto_clean_at, 1000u);
  EXPECT_EQ(set_auto_clean_config(f.platform, f.state, {true, 7, true, 1, {}}).value().last_auto_clean_at, 1000u);
  EXPECT_EQ(f.login.enables, 2);

  EXPECT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, true).ok());
  EXPECT_TRUE(f.state.armed);
  EXPECT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, false).ok());
  EXPECT_TRUE(f.state.armed);  // switching off leaves the flag as it was
  EXPECT_EQ(f.login.enables, 3);
}

// The page sends its Keep List with the auto-clean switch as it stands, at every start and every
// change of the list: none of these undoes the user's choice to stop starting at login.
TEST(MonitorSettings, StartAtLoginTurnedOffStaysOffWhileTheSettingsAreSentAgain) {
  // After the user turns start at login off, sending the same switches again, even with other
  // fields changed, does not request it again; only a real off-to-on change does.
  Fixture f;
  ASSERT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, true).ok());
  ASSERT_TRUE(set_auto_clean_config(f.platform, f.state, {true, 7, true, 1, {}}).ok());
  ASSERT_TRUE(f.login.on);
  // disable returns an empty optional, so ASSERT_FALSE passes when it succeeds.
  ASSERT_FALSE(f.login.disable());

  ASSERT_TRUE(set_auto_clean_config(f.platform, f.state, {true, 7, true, 1, {"C:\\kept"}}).ok());
  ASSERT_TRUE(set_auto_clean_config(f.platform, f.state, {true, 14, false, 1, {"C:\\kept"}}).ok());
  ASSERT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, true).ok());
  EXPECT_FALSE(f.login.on);

  // After a restart the settings come from the file, with both switches on.
  Fixture restarted;
  restarted.login.on = false;
  // The restarted instance takes f's settings as if loaded from its file, with both switches
  // already on, so sending them again is no change.
  register_monitor_state(restarted.state, *snapshot_monitor_config(f.state));
  ASSERT_TRUE(set_auto_clean_config(restarted.platform, restarted.state, {true, 14, false, 1, {"C:\\kept"}}).ok());
  EXPECT_FALSE(restarted.login.on);

  // Switching off and on again is the user's turning it on.
  ASSERT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, false).ok());
  ASSERT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, true).ok());
  EXPECT_TRUE(f.login.on);
}

TEST(MonitorSettings, AFailedSaveAnswersItsTextAndKeepsTheChangeInMemory) {
  Fixture f;
  // The save fails but the answer carries error text, the switch stays on in memory, and no start
  // at login is requested.
  std::filesystem::create_directories(f.file());  // a folder in the file's place cannot be replaced
  auto answer = set_monitor_enabled(f.platform, f.state, f.menu, true);
  ASSERT_FALSE(answer.ok());
  EXPECT_FALSE(answer.error().text.empty());
  EXPECT_TRUE(get_monitor_config(f.platform.local_data, f.state).value().monitor_enabled);
  EXPECT_EQ(f.login.enables, 0);
}

// toggle returns the value now in force. The menu is rebuilt only after a save that succeeded, and
// set_auto_clean_config does not rebuild it, so the ticks stay {true, false}.
TEST(MonitorSettings, TheMenuFollowsEveryStoredSwitchAndTheToggleTellsWhatIsStored) {
  Fixture f;
  EXPECT_TRUE(toggle_monitor_enabled(f.platform, f.state, f.menu));
  EXPECT_FALSE(toggle_monitor_enabled(f.platform, f.state, f.menu));
  ASSERT_TRUE(set_auto_clean_config(f.platform, f.state, {true, 7, true, 1, {}}));
  EXPECT_EQ(f.menu.ticks, (std::vector<bool>{true, false}));

  // Not saved, yet in force: the page is told it is on, while the menu keeps its old tick.
  std::filesystem::remove(f.file());
  std::filesystem::create_directories(f.file());
  EXPECT_TRUE(toggle_monitor_enabled(f.platform, f.state, f.menu));
  EXPECT_EQ(f.menu.ticks, (std::vector<bool>{true, false}));

  // Nothing can be stored: the page is told what reads as in force, off.
  Fixture poisoned;
  // With the lock poisoned nothing can be read or stored, so the toggle reports off and the menu
  // is never rebuilt.
  poisoned.state.poisoned = true;
  EXPECT_FALSE(toggle_monitor_enabled(poisoned.platform, poisoned.state, poisoned.menu));
  EXPECT_TRUE(poisoned.menu.ticks.empty());
}

// Every read, change and take returns the same poisoned-lock text; the state is left untouched and
// no file is written.
TEST(MonitorSettings, APoisonedLockRefusesEveryChange) {
  Fixture f;
  f.state.poisoned = true;
  EXPECT_EQ(get_monitor_config(f.platform.local_data, f.state).error().text,
            "poisoned lock: another task failed inside");
  EXPECT_EQ(set_monitor_enabled(f.platform, f.state, f.menu, true).error().text,
            "poisoned lock: another task failed inside");
  EXPECT_EQ(set_auto_clean_config(f.platform, f.state, {true, 7, true, 1, {}}).error().text,
            "poisoned lock: another task failed inside");
  EXPECT_EQ(take_auto_clean_runs(f.platform, f.state).error().text, "poisoned lock: another task failed inside");
  EXPECT_FALSE(keeps_running_in_tray(f.state));
  EXPECT_FALSE(f.state.config.monitor_enabled);
  EXPECT_FALSE(std::filesystem::exists(f.file()));
}

// Either switch being on keeps the app in the tray: first auto-clean alone, then the monitor
// alone.
TEST(MonitorSettings, KeepsRunningInTheTrayWhileMonitoringOrAutoCleanIsOn) {
  Fixture f;
  EXPECT_FALSE(keeps_running_in_tray(f.state));
  ASSERT_TRUE(set_auto_clean_config(f.platform, f.state, {true, 7, true, 1, {}}));
  EXPECT_TRUE(keeps_running_in_tray(f.state));
  ASSERT_TRUE(set_auto_clean_config(f.platform, f.state, {false, 7, true, 1, {}}));
  ASSERT_TRUE(set_monitor_enabled(f.platform, f.state, f.menu, true));
  EXPECT_TRUE(keeps_running_in_tray(f.state));
}

TEST(MonitorSettings, RunsWaitInTheFileUntilTakenOnceOldestFirstTheNewestTwentyKept) {
  Fixture f;
  // Run i is recorded at time 1000·i, removing i bytes from one path; odd runs are "schedule" and
  // even runs "lowDisk".
  for (uint64_t i = 1; i <= 22; ++i) {
    f.clock.wall = 1000 * i;
    record_auto_clean(f.platform, f.state, i, i % 2 ? "schedule" : "lowDisk", {"C:\\run" + std::to_string(i)});
  }
  // A run that removed no bytes adds no entry to the list of runs.
  record_auto_clean(f.platform, f.state, 0, "schedule");  // removed nothing: nothing to list
  const std::vector<std::string> too_many(kAutoCleanPathsKept + 1, "C:\\x");
  // The paths stored for one run are cut to kAutoCleanPathsKept.
  record_auto_clean(f.platform, f.state, 5, "manual", too_many);

  // A restart in between: the runs come back from the file.
  MonitorState restarted;
  register_monitor_state(restarted, load_monitor_config(f.platform.local_data, restarted));
  // 23 listed runs are cut to the newest kAutoCleanRunsKept: runs 1 to 3 go, so run 4 comes first,
  // run 22 sits at index 18, and the "manual" run comes last.
  auto runs = take_auto_clean_runs(f.platform, restarted).value();
  ASSERT_EQ(runs.size(), kAutoCleanRunsKept);
  EXPECT_EQ(runs.front(), (AutoCleanRun{4000, 4, "lowDisk", {"C:\\run4"}}));
  EXPECT_EQ(runs[18], (AutoCleanRun{22000, 22, "lowDisk", {"C:\\run22"}}));
  EXPECT_EQ(runs.back().paths.size(), kAutoCleanPathsKept);
  EXPECT_EQ(restarted.config.last_auto_clean_trigger, "manual");

  // A take empties the list in the file: a second take and a fresh load both find no runs.
  EXPECT_TRUE(take_auto_clean_runs(f.platform, restarted).value().empty());
  MonitorState again;
  EXPECT_TRUE(load_monitor_config(f.platform.local_data, again).auto_clean_runs.empty());
}

TEST(MonitorSettings, AFileFromBeforeTheListOfRunsHandsOnItsLastRun) {
  // Older files carried only lastAutoCleanPaths. With bytes and paths present, that record becomes
  // one run whose sixth member is true; with no bytes and no paths it gives none; once
  // "autoCleanRuns" is present, even empty, the older fields are ignored. A run lacking
  // "cleanedAround" also loads with that member set to true.
  const std::pair<const char*, std::vector<AutoCleanRun>> cases[] = {
      {R"({"lastAutoCleanAt": 7, "lastAutoCleanBytes": 9, "lastAutoCleanTrigger": "schedule",
           "lastAutoCleanPaths": ["C:\\a"]})",
       {{7, 9, "schedule", {"C:\\a"}, {}, true}}},
      {R"({"lastAutoCleanAt": 7, "lastAutoCleanTrigger": "schedule", "lastAutoCleanPaths": []})", {}},
      {R"({"lastAutoCleanAt": 7, "lastAutoCleanBytes": 9, "lastAutoCleanTrigger": "schedule",
           "lastAutoCleanPaths": ["C:\\a"], "autoCleanRuns": []})",
       {}},
      // A run that only cleaned around a kept folder; one stored before such runs were told apart.
      {R"({"autoCleanRuns": [{"at": 7, "bytes": 9, "trigger": "manual", "paths": [], "cleanedAround": ["C:\\c"]},
                             {"at": 8, "bytes": 1, "trigger": "manual", "paths": ["C:\\a"]}]})",
       {{7, 9, "manual", {}, {"C:\\c"}}, {8, 1, "manual", {"C:\\a"}, {}, true}}},
  };
  for (const auto& [text, runs] : cases) {
    Fixture f;
    f.write_file(text);
    EXPECT_EQ(load_monitor_config(f.platform.local_data, f.state).auto_clean_runs, runs) << text;
  }
  // Written back beside a later run, an older record stays one, so its take still tells it apart.
  Fixture kept;
  kept.write_file(R"({"autoCleanRuns": [{"at": 8, "bytes": 1, "trigger": "manual", "paths": ["C:\\a"]}]})");
  register_monitor_state(kept.state, load_monitor_config(kept.platform.local_data, kept.state));
  record_auto_clean(kept.platform, kept.state, 2, "schedule", {"C:\\b"});
  MonitorState restarted;
  EXPECT_EQ(
      load_monitor_config(kept.platform.local_data, restarted).auto_clean_runs,
      (std::vector<AutoCleanRun>{{8, 1, "manual", {"C:\\a"}, {}, true}, {kept.clock.wall, 2, "schedule", {"C:\\b"}}}));
  Fixture wrong;
  // A run whose "at" is text rather than a number makes the whole file load as defaults.
  wrong.write_file(R"({"autoCleanRuns": [{"at": "yesterday"}]})");
  EXPECT_EQ(load_monitor_config(wrong.platform.local_data, wrong.state), MonitorConfig{});
}

}  // namespace
}  // namespace kelpa
#else
#include <gtest/gtest.h>

// Builds for Windows get this single skipped test in place of the suite.
TEST(MonitorSettings, OnlyOnPosix) {
  GTEST_SKIP() << "reads and writes through the POSIX stand-in's local data folder";
}
#endif
