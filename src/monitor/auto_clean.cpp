#include "monitor/auto_clean.h"

#include <algorithm>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/byte_text.h"
#include "clean/clean_files.h"
#include "clean/running_apps.h"
#include "monitor/monitor_settings.h"
#include "scan/path_helpers.h"
#include "scan/progress.h"
#include "scanners/locations/ai_app_cache_targets.h"
#include "scanners/locations/ai_cache_locations.h"
#include "scanners/locations/ai_tool_log_targets.h"
#include "scanners/locations/browser_app_cache_targets.h"
#include "scanners/locations/creative_cache_targets.h"
#include "scanners/locations/developer_cache_locations.h"
#include "scanners/locations/ide_cache_targets.h"
#include "scanners/locations/known_location_items.h"
#include "scanners/locations/system_junk_locations.h"

namespace kelpa {
namespace {

constexpr bool kSkipNodeModules = true;

// Raises the indexer's pause for as long as the cleaner runs.
class IndexerPause {
 public:
  explicit IndexerPause(std::atomic<bool>* paused) : paused_(paused) {
    if (paused_) paused_->store(true);
  }
  ~IndexerPause() {
    if (paused_) paused_->store(false);
  }
  IndexerPause(const IndexerPause&) = delete;
  IndexerPause& operator=(const IndexerPause&) = delete;

 private:
  std::atomic<bool>* paused_;
};

// Once quitting, what is left of a run (booking what went) would crawl in background mode on a busy
// machine and hold the quit: it runs at normal priority, as far as the system lets the thread rise.
void leave_background_mode_when(const std::atomic<bool>& stopping) {
  if (stopping.load()) platform::leave_background_mode();
}

void append(std::vector<ScanItem>& items, ScanCategory category) {
  for (auto& item : category.items) items.push_back(std::move(item));
}

std::vector<CacheLocation> free_rows(std::vector<CacheLocation> rows) {
  std::erase_if(rows, [](const CacheLocation& row) { return row.reclaim != Reclaim::Free; });
  return rows;
}

// Every location that auto-clean may empty, measured in the product's order.
std::vector<ScanItem> measure_free_caches(const platform::Platform& platform, const std::string& home,
                                          ProgressContext& progress) {
  const platform::Environment& env = platform.env;
  std::vector<ScanItem> items;
  append(items, measure_locations(platform, system_junk_locations(env, home), progress, kSkipNodeModules));
  auto locations = free_rows(developer_cache_locations(env, home));
  for (auto& row : free_rows(ai_cache_locations(env, home))) locations.push_back(std::move(row));
  append(items, measure_locations(platform, locations, progress, kSkipNodeModules));
  std::vector<CacheTarget> targets;
  for (auto list : {ide_cache_targets(env, home), ai_app_cache_targets(env, home), ai_tool_log_targets(env, home),
                    creative_cache_targets(env, home), browser_app_cache_targets(env, home)}) {
    for (auto& target : list) targets.push_back(std::move(target));
  }
  append(items, scan_cache_targets(platform, targets, Reclaim::Free, progress, kSkipNodeModules));
  return items;
}

}  // namespace

std::string_view trigger_text(AutoCleanTrigger trigger) {
  switch (trigger) {
    case AutoCleanTrigger::Schedule: return "schedule";
    case AutoCleanTrigger::LowDisk: return "lowDisk";
    case AutoCleanTrigger::Manual: return "manual";
  }
  return "manual";
}

std::vector<std::string> free_sub_item_paths(const std::vector<ScanItem>& items,
                                             const std::vector<std::string>& running_names) {
  std::vector<std::string> paths;
  for (const auto& item : items) {
    if (item.reclaim != Reclaim::Free) continue;
    if (std::find(running_names.begin(), running_names.end(), item.category_name) != running_names.end()) continue;
    for (const auto& sub_item : item.sub_items) paths.push_back(sub_item.path);
  }
  return paths;
}

std::vector<std::string> removed_paths(const std::vector<std::string>& sent, const CleanResult& result) {
  std::set<std::string> not_removed(result.gone_paths.begin(), result.gone_paths.end());
  not_removed.insert(result.untouched_paths.begin(), result.untouched_paths.end());
  not_removed.insert(result.cleaned_around_paths.begin(), result.cleaned_around_paths.end());
  for (const auto& error : result.errors) not_removed.insert(error.path);
  std::vector<std::string> removed;
  for (const auto& path : sent) {
    if (!not_removed.count(path)) removed.push_back(path);
  }
  return removed;
}

std::string freed_notification_body(uint64_t bytes) {
  return "Freed " + byte_text(bytes) + " of caches that rebuild themselves.";
}

Expected<uint64_t> auto_clean_job(const MonitorHost& host, AutoCleanTrigger trigger) {
  const platform::Platform& platform = host.platform;
  platform::enter_background_mode();
  auto failed = [&](Error error) -> Expected<uint64_t> {
    record_auto_clean(platform, host.monitor, 0, std::string(trigger_text(trigger)));
    return error;
  };
  // Without the Keep List the run cannot know what the user keeps, so it removes nothing; nor while
  // an entry on it cannot be placed, as what that entry keeps cannot be told.
  auto keep = stored_keep_list(platform.local_data, host.monitor);
  if (!keep) return failed(keep.error());
  if (auto held = auto_clean_hold(*keep); !held.empty()) {
    // The page shows the hold; a run nobody asked for says it where the user will see it.
    if (trigger != AutoCleanTrigger::Manual) (void)platform.notifier.show(kAutoCleanHeldTitle, held);
    record_auto_clean_held(platform, host.monitor);
    return Error{held};
  }
  auto home = home_dir(platform.env);
  if (!home) return failed(Error{std::string(kNoHomeError)});

  // Only quitting stops a run: cancelling a scan never does, nor the reverse.
  const std::atomic<bool> never_stopped{false};
  const std::atomic<bool>& stopping = host.stopping ? *host.stopping : never_stopped;
  ProgressContext progress(host.events, platform.clock, stopping, "auto-clean-progress");
  // The run measures, then removes: what is written or replaced once it has begun stays.
  const uint64_t started_ms = platform.clock.wall_ns() / 1'000'000;
  auto items = measure_free_caches(platform, *home, progress);

  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(item.category_name);
  auto processes = platform.processes.stopped_by(stopping);
  auto paths = free_sub_item_paths(items, check_running_apps(*processes, platform.env, names));
  leave_background_mode_when(stopping);

  uint64_t freed = 0;
  std::vector<std::string> removed;
  std::vector<std::string> cleaned_around;
  if (!paths.empty()) {
    // The Keep List as it is right before each removal: one changed while the caches were measured
    // or while the run removes binds the rest of the run.
    CleanRequest request{std::move(paths), std::nullopt, true, {}, &stopping, [&host] {
                           return stored_keep_list(host.platform.local_data, host.monitor);
                         }};
    // Caches rebuild themselves: a quit need not wait for the rest of a large one.
    request.stop_inside_items = true;
    request.scan_started_ms = started_ms;
    IndexerPause pause(host.indexer_paused);
    auto result = clean_files(platform, host.events, request);
    leave_background_mode_when(stopping);
    if (!result) return failed(result.error());
    if (host.cleaned) host.cleaned(request.paths);
    freed = result->reclaimed_bytes;
    removed = removed_paths(request.paths, *result);
    cleaned_around = std::move(result->cleaned_around_paths);
  }
  record_auto_clean(platform, host.monitor, freed, std::string(trigger_text(trigger)), std::move(removed),
                    std::move(cleaned_around));
  // A notification that cannot be shown changes nothing of the clean.
  if (freed >= kAnnouncedFreedBytes) (void)platform.notifier.show("Kelpa cleaned up", freed_notification_body(freed));
  return freed;
}

void auto_clean_thread(const MonitorHost& host, AutoCleanTrigger trigger) {
  bool succeeded = false;
  try {
    succeeded = auto_clean_job(host, trigger).ok();
  } catch (const std::exception&) {
    // A fault inside the run is a failed run; the program and the next run go on.
    record_auto_clean(host.platform, host.monitor, 0, std::string(trigger_text(trigger)));
  }
  host.auto_clean_running.store(false);
  host.auto_clean_running.notify_all();
  host.events.emit("auto-clean-finished", Json(succeeded));
}

bool spawn_auto_clean(const MonitorHost& host, AutoCleanTrigger trigger) {
  if (host.auto_clean_running.exchange(true)) return false;
  bool started = false;
  try {
    started = host.run_threads.start([host, trigger] { auto_clean_thread(host, trigger); });
  } catch (const std::system_error&) {
    // As if the run had never been asked for: a later one can start.
  }
  if (!started) host.auto_clean_running.store(false);
  return started;
}

}  // namespace kelpa
