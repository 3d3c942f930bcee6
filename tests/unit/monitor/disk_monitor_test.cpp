// The disk monitor's passes: when the low-disk notification shows, how the armed flag and the pause
// between notifications keep it from repeating, and when an auto-clean run is due.
#include "monitor/disk_monitor.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "monitor/monitor_settings.h"
#include "unit/monitor/monitor_fixture.h"

namespace kelpa {
namespace {

using testing::kGiB;
using testing::kHour;
using testing::MonitorFixture;

// Used as a sentinel in the case tables below. Divided by four, it is also a pass gap that moves
// the clock far out without the clock itself wrapping.
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// Only the low-disk notification is switched on. The threshold, the re-arm level and the pause
// between notifications keep the MonitorConfig defaults that the cases count on.
MonitorConfig monitoring() {
  MonitorConfig config;
  config.monitor_enabled = true;
  return config;
}

// One pass `after` seconds past the previous one, with `free` bytes free (nullopt: unreadable).
struct Pass {
  uint64_t after;
  std::optional<uint64_t> free;
};

TEST(DiskMonitor, NotifiesOnceUntilTheWaitIsOverOrTheFlagIsArmedAgain) {
  // The threshold is 1 GiB, so exactly kGiB is not low, and the re-arm level is 1.5 GiB. These
  // levels sit half a GiB below the threshold, a quarter above it, and exactly at re-arm.
  const uint64_t low = kGiB / 2;
  const uint64_t between = kGiB + kGiB / 4;
  const uint64_t rearm = kGiB + kGiB / 2;
  struct Case {
    const char* what;
    MonitorConfig config;
    bool armed;
    std::vector<Pass> passes;
    size_t notifications;
    bool armed_after;
  };
  MonitorConfig recently = monitoring();
  // An hour before the fixture's start, so the first pass still falls inside the pause, as the
  // restart case expecting no notification shows.
  recently.last_notified_at = 1'700'000'000 - kHour;
  MonitorConfig every_pass = monitoring();
  every_pass.renotify_hours = 0;
  MonitorConfig endless_wait = monitoring();
  endless_wait.renotify_hours = 5124095576030432;  // 2^64 + 3584 seconds: no less than for ever
  endless_wait.last_notified_at = 1;
  // Auto-clean is on and monitoring is off, so a pass must neither notify nor arm the flag, even
  // at the re-arm level.
  MonitorConfig auto_clean_only;
  auto_clean_only.auto_clean_enabled = true;
  auto_clean_only.last_auto_clean_at = 1'700'000'000;
  // Worked case "still low six hours later": the pass at +60 notifies, and the pass 6h-1 later is
  // one second short of the pause. The last pass, at exactly six hours, notifies again, for two.
  // An armed flag ignores the pause ("switched on while low"), and each notification disarms it.
  const Case cases[] = {
      {"the first low pass after start-up", monitoring(), false, {{60, low}}, 1, false},
      {"still low a minute later", monitoring(), false, {{60, low}, {60, low}}, 1, false},
      {"still low six hours later", monitoring(), false, {{60, low}, {6 * kHour - 1, low}, {1, low}}, 2, false},
      {"a restart within six hours of the last one", recently, false, {{60, low}}, 0, false},
      {"switched on while low", recently, true, {{60, low}}, 1, false},
      {"back at the re-arm level, then low again", monitoring(), false, {{60, low}, {60, rearm}, {60, low}}, 2, false},
      {"only between the two levels", monitoring(), false, {{60, low}, {60, between}, {60, low}}, 1, false},
      {"exactly the threshold is not low", monitoring(), false, {{60, kGiB}}, 0, false},
      {"exactly the re-arm level arms", monitoring(), false, {{60, rearm}}, 0, true},
      {"an unreadable disk changes nothing", monitoring(), false, {{60, std::nullopt}}, 0, false},
      {"renotifyHours 0 repeats every pass", every_pass, false, {{60, low}, {60, low}, {60, low}}, 3, false},
      {"a wait too long to count never ends", endless_wait, false, {{60, low}, {kMax / 4, low}}, 0, false},
      {"monitoring off leaves the flag alone", auto_clean_only, false, {{60, low}, {60, rearm}}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MonitorFixture f(c.config);
    f.state.armed = c.armed;
    f.running = true;  // a run in progress: passes start none
    for (const auto& pass : c.passes) {
      // Gaps add up, since each pass moves the wall clock on before free space is read.
      f.clock.wall += pass.after;
      f.free = pass.free;
      monitor_tick(f.host);
    }
    EXPECT_EQ(f.notifier.count(), c.notifications);
    EXPECT_EQ(f.state.armed, c.armed_after);
  }
}

// The notifier refuses, yet it still lists the attempt, and the attempt is recorded and saved as
// last_notified_at. The second pass, at the same clock, then falls inside the pause, so the count
// stays at one.
TEST(DiskMonitor, ANotificationIsRecordedAndSavedEvenWhenItCouldNotShow) {
  MonitorFixture f(monitoring());
  f.notifier.refuse = true;
  f.free = 1;
  monitor_tick(f.host);
  monitor_tick(f.host);

  ASSERT_EQ(f.notifier.count(), 1u);
  EXPECT_EQ(f.notifier.shown[0],
            (std::pair<std::string, std::string>{
                "Low disk space", "Less than 1 GB free on your startup disk. Open Kelpa to reclaim space."}));
  EXPECT_EQ(f.state.config.last_notified_at, f.clock.wall);
  EXPECT_EQ(f.data.settings("monitor_config.json")["lastNotifiedAt"], f.clock.wall);
}

// With neither feature on, a pass returns before reading the disk. A poisoned settings lock also
// stops it before the read, any notification or any settings write.
TEST(DiskMonitor, APassWithNothingSwitchedOnOrAPoisonedLockReadsNoDisk) {
  MonitorFixture off;
  off.free = 1;
  monitor_tick(off.host);
  EXPECT_EQ(off.disk_reads, 0);

  MonitorFixture poisoned(monitoring());
  poisoned.free = 1;
  poisoned.state.poisoned = true;
  monitor_tick(poisoned.host);
  EXPECT_EQ(poisoned.disk_reads, 0);
  EXPECT_EQ(poisoned.notifier.count(), 0u);
  EXPECT_EQ(poisoned.data.writes, 0);
}

TEST(DiskMonitor, AnAutoCleanRunIsDueOnScheduleOrEarlierWhenSpaceIsLow) {
  const uint64_t now = 1'700'000'000;
  struct Case {
    const char* what;
    uint64_t last_run_ago;  // kMax: a last run later than the clock
    uint64_t interval_days;
    bool on_low_disk;
    uint64_t free;
    std::optional<AutoCleanTrigger> due;
    uint64_t held_ago = kMax;  // kMax: no Keep List entry holds the run
  };
  constexpr uint64_t kGB = 1'000'000'000;
  // Low-disk runs wait six hours after the last run: five hours is too soon and exactly six is
  // due. The schedule is due at exactly interval days, and when both are due the low-disk trigger
  // is reported.
  const Case cases[] = {
      {"low, seven hours after the last run", 7 * kHour, 7, true, 4 * kGB, AutoCleanTrigger::LowDisk},
      {"low, five hours after the last run", 5 * kHour, 7, true, 4 * kGB, std::nullopt},
      {"low, exactly six hours after", 6 * kHour, 7, true, 4 * kGB, AutoCleanTrigger::LowDisk},
      {"exactly at the low-disk level is not low", 7 * kHour, 7, true, MonitorConfig{}.auto_clean_below_bytes,
       std::nullopt},
      {"low but the low-disk run is off", 7 * kHour, 7, false, 4 * kGB, std::nullopt},
      {"exactly one interval after", 7 * 86400, 7, true, 50 * kGB, AutoCleanTrigger::Schedule},
      {"both due: low space wins", 8 * 86400, 7, true, 4 * kGB, AutoCleanTrigger::LowDisk},
      {"0 days counts as 1", 86400, 0, true, 50 * kGB, AutoCleanTrigger::Schedule},
      {"never run", now, 7, true, 50 * kGB, AutoCleanTrigger::Schedule},
      {"a last run in the future", kMax, 7, true, 4 * kGB, std::nullopt},
      // 213503982334602 days are 2^64 + 61184 seconds: no less than for ever.
      {"an interval too long to count", 400 * 86400, 213503982334602, true, 50 * kGB, std::nullopt},
      {"held five hours ago", 8 * 86400, 7, true, 50 * kGB, std::nullopt, 5 * kHour},
      {"held six hours ago", 8 * 86400, 7, true, 50 * kGB, AutoCleanTrigger::Schedule, 6 * kHour},
      {"held, never run before", now, 7, true, 4 * kGB, AutoCleanTrigger::LowDisk, now},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MonitorConfig config;
    config.auto_clean_enabled = true;
    // The kMax sentinel puts the last run a minute ahead of now, so the test never has to subtract
    // past zero.
    config.last_auto_clean_at = c.last_run_ago == kMax ? now + 60 : now - c.last_run_ago;
    config.auto_clean_interval_days = c.interval_days;
    config.auto_clean_on_low_disk = c.on_low_disk;
    // A hold needs a stored entry and a hold time. A hold five hours old blocks a due run, six
    // hours lets it through, and a hold at time zero with no earlier run still allows the low-disk
    // run.
    if (c.held_ago != kMax) {
      config.keep_paths.push_back("%LOCALAPPDATA%\\Yarn\\Cache");
      config.last_auto_clean_held_at = now - c.held_ago;
    }
    EXPECT_EQ(due_auto_clean(config, c.free, now), c.due);
  }
}

// The run a pass starts is a real one: without a home folder it fails at once and records itself.
TEST(DiskMonitor, APassStartsTheDueRunOnceAndNeverTouchesTheAutoCleanRecord) {
  // With last_auto_clean_at left at its default, the schedule is due on the first pass. The failed
  // run still stores the trigger and the clock.
  MonitorConfig config;
  config.auto_clean_enabled = true;
  MonitorFixture f(config);
  monitor_tick(f.host);
  EXPECT_EQ(f.sink.wait_for("auto-clean-finished"), false);
  EXPECT_EQ(f.state.config.last_auto_clean_trigger, "schedule");
  EXPECT_EQ(f.state.config.last_auto_clean_at, f.clock.wall);

  // With running set, a pass thirty days later starts no second run, so the recorded time stays at
  // the first run's.
  f.running = true;  // a run still in progress
  f.clock.wall += 30 * 86400;
  monitor_tick(f.host);
  EXPECT_EQ(f.state.config.last_auto_clean_at, f.clock.wall - 30 * 86400);
}

}  // namespace
}  // namespace kelpa
