#include "monitor/disk_monitor.h"

#include <limits>

#include "monitor/monitor_settings.h"
#include "platform/stoppable_sleep.h"

namespace kelpa {
namespace {

constexpr uint64_t kLowDiskRunPauseSeconds = 21600;
constexpr uint64_t kSecondsPerDay = 86400;
constexpr uint64_t kSecondsPerHour = 3600;

// The settings file may hold any count; an interval too long to write down is simply never over.
uint64_t saturating_product(uint64_t count, uint64_t unit) {
  if (count > std::numeric_limits<uint64_t>::max() / unit) return std::numeric_limits<uint64_t>::max();
  return count * unit;
}

uint64_t elapsed_since(uint64_t then, uint64_t now) { return now > then ? now - then : 0; }

}  // namespace

std::optional<AutoCleanTrigger> due_auto_clean(const MonitorConfig& config, uint64_t free, uint64_t now) {
  // A held run leaves the last run as it was, so the run stays due: it is tried again only after the
  // pause a low-disk run waits, or its notice would come every minute. Once the hold is lifted it
  // runs at once.
  if (!auto_clean_hold(config.keep_paths).empty() &&
      elapsed_since(config.last_auto_clean_held_at, now) < kLowDiskRunPauseSeconds) {
    return std::nullopt;
  }
  uint64_t since_last_run = elapsed_since(config.last_auto_clean_at, now);
  if (config.auto_clean_on_low_disk && since_last_run >= kLowDiskRunPauseSeconds &&
      free < config.auto_clean_below_bytes) {
    return AutoCleanTrigger::LowDisk;
  }
  uint64_t days = config.auto_clean_interval_days ? config.auto_clean_interval_days : 1;
  if (since_last_run >= saturating_product(days, kSecondsPerDay)) return AutoCleanTrigger::Schedule;
  return std::nullopt;
}

void monitor_tick(const MonitorHost& host) {
  const platform::Platform& platform = host.platform;
  MonitorState& state = host.monitor;
  uint64_t notified_at = 0;
  {
    MonitorLock lock(state);
    if (lock.poisoned()) return;
    MonitorConfig& config = state.config;
    if (!config.monitor_enabled && !config.auto_clean_enabled) return;
    auto free = host.startup_disk_free();
    if (!free) return;
    if (config.auto_clean_enabled) {
      if (auto trigger = due_auto_clean(config, *free, platform.clock.wall_seconds())) spawn_auto_clean(host, *trigger);
    }
    if (!config.monitor_enabled) return;
    if (*free >= config.threshold_bytes) {
      if (*free >= config.rearm_bytes) state.armed = true;
      return;
    }
    uint64_t now = platform.clock.wall_seconds();
    uint64_t pause = saturating_product(config.renotify_hours, kSecondsPerHour);
    if (!state.armed && elapsed_since(config.last_notified_at, now) < pause) return;
    // A notification that cannot be shown counts as shown, so a broken service is not retried every minute.
    (void)platform.notifier.show(kLowDiskTitle, kLowDiskBody);
    state.armed = false;
    config.last_notified_at = now;
    notified_at = now;
  }
  // The file's lock is taken before the state's, so the time is stored once that is left.
  record_notification(platform.local_data, state, notified_at);
}

void monitor_thread(MonitorHost host, const platform::StopFlag& ending) {
  while (!platform::sleep_unless_stopped(host.platform.clock, kMonitorSleepMs, &ending)) monitor_tick(host);
}

}  // namespace kelpa
