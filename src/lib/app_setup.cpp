#include "lib/app_setup.h"

#include "monitor/disk_monitor.h"
#include "monitor/monitor_settings.h"
#include "platform/thread_priority.h"
#include "prescan/prescan_cache.h"
#include "prescan/prescan_indexer.h"
#include "volumes/volumes.h"

namespace kelpa {

void load_shared_states(App& app) {
  register_volume_selection(app.volumes, load_volume_selection(app.platform.local_data, app.volumes));
  register_monitor_state(app.monitor, load_monitor_config(app.platform.local_data, app.monitor));
  platform::LocalData& data = app.platform.local_data;
  app.prescan = new_prescan_state(true, read_prescan_cache(data));
  // No other thread sees the state before setup ends.
  app.prescan->enabled.value = load_prescan_config(data, app.prescan->config_file);
}

std::vector<std::string> kept_settings_copies(App& app) {
  std::vector<std::string> kept;
  for (const SettingsFile* file :
       {&app.monitor.file, &app.volumes.file, app.prescan ? &app.prescan->config_file : nullptr}) {
    if (!file) continue;
    if (auto copy = file->kept_copy(); !copy.empty()) kept.push_back(std::move(copy));
  }
  return kept;
}

MonitorHost monitor_host(App& app) {
  const platform::Platform& platform = app.platform;
  auto startup_disk_free = [&platform]() -> std::optional<uint64_t> {
    auto status = get_disk_status(platform);
    if (!status) return std::nullopt;
    return status->free;
  };
  PrescanState* prescan = app.prescan.get();
  auto cleaned = [&platform, prescan](const std::vector<std::string>& paths) {
    invalidate_prescan_cache(platform.local_data, prescan, paths);
  };
  return MonitorHost{platform,
                     app.events,
                     app.monitor,
                     app.auto_clean_running,
                     app.auto_clean_runs,
                     startup_disk_free,
                     prescan ? &prescan->paused : nullptr,
                     cleaned,
                     &app.removals.stopping()};
}

void finish_removals(App& app) {
  // A run in background mode may get no CPU on a busy machine, not even to see the stop.
  platform::raise_background_threads();
  app.removals.stop_and_wait();
  // Until a run's thread has ended, its last event told: a line written while the program ends
  // could come out twice, or not at all.
  app.auto_clean_runs.join_all();
}

void end_background_threads(App& app) {
  finish_removals(app);
  app.ending.raise();
  // A listing nobody waits for any more stops at its next folder.
  app.scan_control.cancel();
  // The indexer may have entered background mode since finish_removals raised the threads in it.
  platform::raise_background_threads();
  app.threads.close();
  // The monitor may have started a run after the first wait; it stops at once, as quitting is
  // raised.
  app.auto_clean_runs.close();
}

// A start refused only once the program is ending, when no such thread is wanted any more.
void start_monitor_thread(App& app) {
  (void)app.threads.start([host = monitor_host(app), &ending = app.ending] { monitor_thread(host, ending); });
}

void start_prescan_thread(App& app) {
  App* shared = &app;
  IndexerHost host{app.platform, app.events, *app.prescan,
                   [shared] { return selected_extra_roots(shared->platform, shared->volumes); },
                   [shared] { return shared->main_window_visible.load(); }};
  host.ending = &app.ending;
  (void)app.threads.start([host = std::move(host)] { prescan_thread(host); });
}

}  // namespace kelpa
