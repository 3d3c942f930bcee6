// The disk monitor: once a minute, while monitoring or auto-clean is on, one pass over the startup
// disk's free space that starts a due auto-clean run and shows the low-disk notification. The
// armed flag, a re-arm level and a least time between two notifications keep it from repeating.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "monitor/auto_clean.h"
#include "monitor/monitor_config.h"
#include "monitor/monitor_host.h"
#include "platform/stoppable_sleep.h"

namespace kelpa {

inline constexpr uint64_t kMonitorSleepMs = 60'000;
inline constexpr const char* kLowDiskTitle = "Low disk space";
inline constexpr const char* kLowDiskBody = "Less than 1 GB free on your startup disk. Open Kelpa to reclaim space.";

// The run a pass would start at `now` with `free` bytes free; none when no run is due. Low space is
// looked at first; the interval counts 0 days as 1, and a last run later than `now` as just now.
//   interval 7 days, last run 7 days ago, free plenty => Schedule
//   below the low-disk level, last run 5 hours ago   => none
//   held (an entry not placed), last held 5 hours ago => none
std::optional<AutoCleanTrigger> due_auto_clean(const MonitorConfig& config, uint64_t free, uint64_t now);

// One pass. Reports nothing: a poisoned lock or an unreadable disk ends it early.
void monitor_tick(const MonitorHost& host);

// Until `ending` is raised (which wakes it): sleep a minute, then one pass.
void monitor_thread(MonitorHost host, const platform::StopFlag& ending);

}  // namespace kelpa
