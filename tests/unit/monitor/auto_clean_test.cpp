// Auto-clean runs over a real home folder: what a run removes (the contents of free caches) and
// what it leaves (the cache folders themselves, costly caches, running apps' caches, the Keep
// List), what it records and announces, and how it fails.
#include "monitor/auto_clean.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>

#include <nlohmann/json.hpp>

#include "base/byte_text.h"
#include "monitor/monitor_settings.h"
#include "support/fixture_home.h"
#include "unit/monitor/monitor_fixture.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;

// tasklist (from System32, as the cleaner runs it) as Windows prints it, with Chrome running.
class ChromeRunning final : public platform::ProcessRunner {
 public:
  Expected<platform::ProcessOutput, platform::IoError> run(std::string_view program, const std::vector<std::string>&,
                                                           uint64_t) override {
    if (!program.ends_with("\\System32\\tasklist.exe")) return platform::not_available();
    ++runs;
    return platform::ProcessOutput{0, "\"chrome.exe\",\"4242\",\"Console\",\"1\",\"10,240 K\"\r\n", ""};
  }
  int runs = 0;
};

// A home folder with caches of each kind (none when `with_caches` is false); Chrome is running.
struct AutoCleanFixture {
  explicit AutoCleanFixture(bool with_caches = true) {
    home.env.set("WINDIR", home.win("Windows"));
    if (with_caches) write_caches();
    run_starts_now();
  }

  // The run begins after the tree was written, as a real one would: a run leaves what was written
  // once it had begun. The tree is dated by the clock before it.
  void run_starts_now() { home.clock.wall = static_cast<uint64_t>(std::time(nullptr)) + 2; }

  void write_caches() {
    home.file("Users/ana/AppData/Local/Temp/setup.log", 1000);
    home.file("Users/ana/AppData/Local/Temp/build/objects.bin", 2000);
    home.file("Users/ana/AppData/Local/Temp/kept/notes.txt", 500);
    home.file("Users/ana/AppData/Local/npm-cache/_cacache/blob", 3000);
    home.file("Users/ana/AppData/Local/pnpm/store/v3/package.tgz", 4000);
    home.file("Users/ana/AppData/Local/Google/Chrome/User Data/Default/Cache/Cache_Data/data_1", 5000);
    monitor.state.config.keep_paths = {home.win("Users/ana/AppData/Local/Temp/kept")};
    home.settle();
  }
  // The run's thread uses this fixture's platform, which goes before `monitor` does.
  ~AutoCleanFixture() { monitor.runs.close(); }
  AutoCleanFixture(const AutoCleanFixture&) = delete;
  AutoCleanFixture& operator=(const AutoCleanFixture&) = delete;

  bool exists(const std::string& relative) const {
    return fs::exists(home.host("Users/ana/AppData/Local/" + relative));
  }

  testing::FixtureHome home;
  testing::MonitorFixture monitor;
#ifndef _WIN32
  platform::FreedesktopTrash trash{home.drives, (home.root.path() / "trash").string()};
  platform::PosixFileRemover remover{home.drives, trash};
#else
  platform::Win32RecycleBin trash;
  platform::Win32FileRemover remover{trash};
#endif
  ChromeRunning processes;
  platform::Platform platform{.env = home.env,
                              .fs = home.fs,
                              .clock = home.clock,
                              .local_data = monitor.data,
                              .remover = remover,
                              .processes = processes,
                              .notifier = monitor.notifier};
  MonitorHost host{platform,        monitor.sink, monitor.state,
                   monitor.running, monitor.runs, monitor.host.startup_disk_free};
};

TEST(AutoClean, ARunEmptiesFreeCachesAndLeavesRunningAppsCostlyCachesAndTheKeepList) {
  AutoCleanFixture f;
  ASSERT_TRUE(spawn_auto_clean(f.host, AutoCleanTrigger::Manual));
  EXPECT_EQ(f.monitor.sink.wait_for("auto-clean-finished"), true);

  EXPECT_FALSE(f.exists("Temp/setup.log"));
  EXPECT_FALSE(f.exists("Temp/build"));
  EXPECT_FALSE(f.exists("npm-cache/_cacache"));
  EXPECT_TRUE(f.exists("Temp/kept/notes.txt"));
  EXPECT_TRUE(f.exists("Temp"));
  EXPECT_TRUE(f.exists("npm-cache"));
  EXPECT_TRUE(f.exists("pnpm/store/v3/package.tgz"));
  EXPECT_TRUE(f.exists("Google/Chrome/User Data/Default/Cache/Cache_Data/data_1"));

  const MonitorConfig& config = f.monitor.state.config;
  EXPECT_GE(config.last_auto_clean_bytes, 6000u);
  EXPECT_EQ(config.last_auto_clean_trigger, "manual");
  EXPECT_EQ(config.last_auto_clean_at, f.home.clock.wall);
  EXPECT_EQ(f.monitor.data.settings("monitor_config.json")["lastAutoCleanTrigger"], "manual");
  // What the Cleaning History lists of the run: what it removed, the kept folder not among it.
  ASSERT_EQ(config.auto_clean_runs.size(), 1u);
  EXPECT_EQ(config.auto_clean_runs[0].bytes, config.last_auto_clean_bytes);
  auto removed = config.auto_clean_runs[0].paths;
  std::sort(removed.begin(), removed.end());
  const std::string local = f.home.win("Users/ana/AppData/Local");
  EXPECT_EQ(removed, (std::vector<std::string>{local + "\\Temp\\build", local + "\\Temp\\setup.log",
                                               local + "\\npm-cache\\_cacache"}));
  EXPECT_EQ(f.monitor.notifier.count(), 0u);  // far below the announced amount
  EXPECT_FALSE(f.monitor.running);
}

// A cache folder that holds a kept folder is emptied around it and is still there: the record
// names it as cleaned around, never as removed, also in the stored file.
TEST(AutoClean, AFolderCleanedAroundAKeptPathIsRecordedAsCleanedAroundNotRemoved) {
  AutoCleanFixture f;
  f.home.file("Users/ana/AppData/Local/npm-cache/_cacache/index-v5/entry", 700);
  f.run_starts_now();
  const std::string local = f.home.win("Users/ana/AppData/Local");
  f.monitor.state.config.keep_paths.push_back(local + "\\npm-cache\\_cacache\\index-v5");
  ASSERT_TRUE(auto_clean_job(f.host, AutoCleanTrigger::Manual));

  EXPECT_FALSE(f.exists("npm-cache/_cacache/blob"));
  EXPECT_TRUE(f.exists("npm-cache/_cacache/index-v5/entry"));
  ASSERT_EQ(f.monitor.state.config.auto_clean_runs.size(), 1u);
  const AutoCleanRun& run = f.monitor.state.config.auto_clean_runs[0];
  auto removed = run.paths;
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{local + "\\Temp\\build", local + "\\Temp\\setup.log"}));
  EXPECT_EQ(run.cleaned_around, std::vector<std::string>{local + "\\npm-cache\\_cacache"});
  EXPECT_EQ(f.monitor.data.settings("monitor_config.json")["autoCleanRuns"][0]["cleanedAround"],
            Json::array({local + "\\npm-cache\\_cacache"}));
}

TEST(AutoClean, FiftyMillionBytesFreedAreAnnouncedOneLessAreNot) {
  const std::pair<size_t, size_t> cases[] = {{49'999'999, 0}, {50'000'000, 1}};
  for (auto [bytes, announcements] : cases) {
    AutoCleanFixture f(false);
    f.home.file("Users/ana/AppData/Local/npm-cache/blob", bytes);
    f.run_starts_now();
    EXPECT_EQ(auto_clean_job(f.host, AutoCleanTrigger::Manual).value(), bytes);
    ASSERT_EQ(f.monitor.notifier.count(), announcements) << bytes;
    if (announcements) {
      EXPECT_EQ(f.monitor.notifier.shown[0],
                (std::pair<std::string, std::string>{
                    "Kelpa cleaned up", "Freed " + byte_text(50'000'000) + " of caches that rebuild themselves."}));
    }
  }
}

TEST(AutoClean, OneRunAtATime) {
  AutoCleanFixture f;
  f.monitor.running = true;
  EXPECT_FALSE(spawn_auto_clean(f.host, AutoCleanTrigger::Manual));
  EXPECT_TRUE(f.exists("Temp/setup.log"));
  EXPECT_EQ(f.monitor.state.config.last_auto_clean_trigger, "");
}

TEST(AutoClean, ARunThatCannotKnowWhatToKeepOrWhereHomeIsRemovesNothing) {
  struct Case {
    const char* what;
    bool poisoned;
    bool home;
    std::string error;
  };
  const Case cases[] = {
      {"a poisoned lock hides the Keep List", true, true, "poisoned lock: another task failed inside"},
      {"no home folder", false, false, "Could not find USERPROFILE directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AutoCleanFixture f;
    f.monitor.state.poisoned = c.poisoned;
    if (!c.home) f.home.env.unset("USERPROFILE");
    auto result = auto_clean_job(f.host, AutoCleanTrigger::LowDisk);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, c.error);
    EXPECT_TRUE(f.exists("Temp/setup.log"));
    EXPECT_TRUE(f.exists("npm-cache/_cacache/blob"));
  }
}

// A stored Keep List entry that cannot be placed (an earlier Kelpa took it) holds every run before
// anything is measured or removed, with the reason; a run nobody asked for says so in a notification.
// The held run is recorded as held: the last run and the schedule stay as they were.
TEST(AutoClean, AStoredEntryThatCannotBePlacedHoldsEveryRunAndSaysWhy) {
  for (auto trigger : {AutoCleanTrigger::Schedule, AutoCleanTrigger::Manual}) {
    SCOPED_TRACE(std::string(trigger_text(trigger)));
    AutoCleanFixture f;
    f.monitor.state.config.keep_paths.push_back("\\\\nas\\photos");
    f.monitor.state.config.last_auto_clean_at = 1000;
    f.monitor.state.config.last_auto_clean_bytes = 5000;
    f.monitor.state.config.last_auto_clean_trigger = "schedule";
    auto result = auto_clean_job(f.host, trigger);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, auto_clean_hold(f.monitor.state.config.keep_paths));
    EXPECT_NE(result.error().text.find("\\\\nas\\photos"), std::string::npos);
    EXPECT_TRUE(f.exists("Temp/setup.log"));
    EXPECT_TRUE(f.exists("npm-cache/_cacache/blob"));
    EXPECT_EQ(f.monitor.notifier.count(), trigger == AutoCleanTrigger::Manual ? 0u : 1u);
    Json stored = f.monitor.data.settings("monitor_config.json");
    EXPECT_EQ(stored["lastAutoCleanHeldAt"], f.home.clock.wall);
    EXPECT_EQ(stored["lastAutoCleanAt"], 1000);
    EXPECT_EQ(stored["lastAutoCleanBytes"], 5000);
    EXPECT_EQ(stored["lastAutoCleanTrigger"], "schedule");
  }
}

// Acts on the settings, as the page or a poisoning fault would, when the run announces that it
// comes to its `at`th path; remembers the paths announced before that.
class ChangeAtPath final : public EventSink {
 public:
  ChangeAtPath(uint64_t at, std::function<void()> change) : at_(at), change_(std::move(change)) {}
  void emit(std::string_view event, const Json& payload) override {
    if (event != "clean-progress" || payload["current"].get<uint64_t>() != announced_.size() + 1) return;
    if (announced_.size() + 1 == at_) change_();
    announced_.push_back(payload["path"].get<std::string>());
  }
  // Every path announced, in order.
  const std::vector<std::string>& announced() const { return announced_; }

 private:
  uint64_t at_;
  std::function<void()> change_;
  std::vector<std::string> announced_;
};

// The Keep List each removal honours is the one stored right before it, not a copy taken when
// the run began: a change stored midway keeps the rest of the run's paths, and a list that can no
// longer be read stops the run.
TEST(AutoClean, AKeepListStoredDuringARunBindsEveryRemovalAfterIt) {
  struct Case {
    const char* what;
    std::function<void(AutoCleanFixture&)> change;
  };
  const Case cases[] = {
      {"the npm cache is kept",
       [](AutoCleanFixture& f) {
         auto kept = f.home.win("Users/ana/AppData/Local/npm-cache");
         ASSERT_TRUE(set_auto_clean_config(f.platform, f.monitor.state, {false, 7, false, 0, {kept}}).ok());
       }},
      {"the Keep List can no longer be read", [](AutoCleanFixture& f) { f.monitor.state.poisoned = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AutoCleanFixture f(false);
    for (int i = 0; i < 10; ++i) f.home.file("Users/ana/AppData/Local/npm-cache/entry-" + std::to_string(i), 100);
    f.run_starts_now();
    ChangeAtPath sink(4, [&] { c.change(f); });
    MonitorHost host{f.platform,        sink,           f.monitor.state,
                     f.monitor.running, f.monitor.runs, f.monitor.host.startup_disk_free};

    (void)auto_clean_job(host, AutoCleanTrigger::Manual);

    ASSERT_GE(sink.announced().size(), 4u);
    for (int i = 0; i < 10; ++i) {
      std::string name = "entry-" + std::to_string(i);
      auto at = std::find_if(sink.announced().begin(), sink.announced().end(),
                             [&](const std::string& path) { return path.ends_with(name); });
      bool before_change = at - sink.announced().begin() < 3;
      EXPECT_EQ(f.exists("npm-cache/" + name), !before_change) << name;
    }
  }
}

TEST(AutoClean, AFailedRunIsRecordedWithNothingFreed) {
  AutoCleanFixture f;
  f.monitor.state.config.last_auto_clean_bytes = 123;
  f.home.env.unset("USERPROFILE");
  ASSERT_TRUE(spawn_auto_clean(f.host, AutoCleanTrigger::LowDisk));
  EXPECT_EQ(f.monitor.sink.wait_for("auto-clean-finished"), false);
  EXPECT_EQ(f.monitor.state.config.last_auto_clean_bytes, 0u);
  EXPECT_EQ(f.monitor.state.config.last_auto_clean_trigger, "lowDisk");
  EXPECT_EQ(f.monitor.state.config.last_auto_clean_at, f.home.clock.wall);
}

TEST(AutoClean, NothingToCleanCallsNoCleanerAndStillSucceeds) {
  AutoCleanFixture f(false);
  auto result = auto_clean_job(f.host, AutoCleanTrigger::Schedule);

  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), 0u);
  EXPECT_EQ(f.processes.runs, 1);
  EXPECT_TRUE(f.monitor.sink.payloads("clean-progress").empty());
  EXPECT_EQ(f.monitor.state.config.last_auto_clean_trigger, "schedule");
}

TEST(AutoClean, OnlyFreeItemsOfAppsNotRunningGiveTheirSubItems) {
  auto item = [](const char* name, Reclaim reclaim, std::vector<std::string> paths) {
    ScanItem out{name, std::string("C:\\") + name, 0, {}, std::nullopt, reclaim};
    for (auto& p : paths) out.sub_items.push_back(SubItem{"", p, 1, "file", ""});
    return out;
  };
  std::vector<ScanItem> items = {
      item("npm Cache", Reclaim::Free, {"a", "b"}), item("Google Chrome", Reclaim::Free, {"c"}),
      item("Gradle Caches", Reclaim::Costly, {"d"}), item("google chrome", Reclaim::Free, {"e"})};
  EXPECT_EQ(free_sub_item_paths(items, {"Google Chrome"}), (std::vector<std::string>{"a", "b", "e"}));
}

// The announcement counts as the window does, so its figure is the one the history then shows.
TEST(AutoClean, TheAnnouncementShowsTheFreedBytesInTheWindowsUnits) {
  EXPECT_EQ(freed_notification_body(2'345'678'901), kByteUnitBase == 1024
                                                        ? "Freed 2.2 GB of caches that rebuild themselves."
                                                        : "Freed 2.3 GB of caches that rebuild themselves.");
  EXPECT_EQ(freed_notification_body(50'000'000), kByteUnitBase == 1024
                                                     ? "Freed 47.7 MB of caches that rebuild themselves."
                                                     : "Freed 50 MB of caches that rebuild themselves.");
}

}  // namespace
}  // namespace kelpa
