// Auto-clean: removes, without asking, what known caches that rebuild themselves hold (reclaim
// "free"), leaving out the caches of running apps and everything on the Keep List, on a thread of
// its own in the background processing mode. At most one run exists at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "clean/clean_result.h"
#include "monitor/monitor_host.h"
#include "scan/records.h"

namespace kelpa {

enum class AutoCleanTrigger { Schedule, LowDisk, Manual };

// The text a run is recorded with: "schedule", "lowDisk", "manual".
std::string_view trigger_text(AutoCleanTrigger trigger);

// The title of the notice that a run nobody asked for was held (auto_clean_hold says why).
inline constexpr const char* kAutoCleanHeldTitle = "Kelpa's automatic cleanup is on hold";

// The least freed amount that is announced.
inline constexpr uint64_t kAnnouncedFreedBytes = 50'000'000;

// Starts a run on a thread of host.run_threads; false when one is in progress, when the program is
// ending (its threads joined) or no thread could be started (then the running flag is clear again,
// so a later run can start).
bool spawn_auto_clean(const MonitorHost& host, AutoCleanTrigger trigger);

// The run's thread: the job, its record when it failed by a fault (0 bytes), the running flag
// cleared, then "auto-clean-finished" with whether it succeeded.
void auto_clean_thread(const MonitorHost& host, AutoCleanTrigger trigger);

// The run itself: measures the caches, cleans what is free and not running, records the outcome
// and announces a large one. Answers the bytes freed, or the error text when the home folder is
// unknown, the Keep List cannot be read (a failed run, recorded with 0 bytes), or it holds an entry
// that cannot be placed (a held run: recorded as held, the last run and the schedule left as they
// were). Nothing is removed on any of these.
Expected<uint64_t> auto_clean_job(const MonitorHost& host, AutoCleanTrigger trigger);

// The sub-item paths of every "free" item whose display name is not running, in order. The item's
// own folder is never among them.
std::vector<std::string> free_sub_item_paths(const std::vector<ScanItem>& items,
                                             const std::vector<std::string>& running_names);

// The announcement's body: the bytes in GB (10^9) with one digit after the point.
//   2345678901 => "Freed 2.3 GB of caches that rebuild themselves."
std::string freed_notification_body(uint64_t bytes);
// The paths a run sent that its clean removed: neither failed, passed over, left untouched, gone
// already nor only cleaned around kept paths (those are still there). They are what the Cleaning
// History lists of the run.
std::vector<std::string> removed_paths(const std::vector<std::string>& sent, const CleanResult& result);

}  // namespace kelpa
