#include "lib/app_setup.h"

#include <thread>

#include "monitor/disk_monitor.h"
#include "monitor/monitor_settings.h"
#include "volumes/volumes.h"

namespace kelpa {

void load_shared_states(App& app) {
  register_volume_selection(app.volumes, load_volume_selection(app.platform, app.volumes));
  register_monitor_state(app.monitor, load_monitor_config(app.platform, app.monitor));
}

MonitorHost monitor_host(App& app) {
  const platform::Platform& platform = app.platform;
  auto startup_disk_free = [&platform]() -> std::optional<uint64_t> {
    auto status = get_disk_status(platform);
    if (!status) return std::nullopt;
    return status->free;
  };
  return MonitorHost{platform, app.events, app.monitor, app.auto_clean_running, startup_disk_free,
                     app.prescan ? &app.prescan->paused : nullptr};
}

void start_monitor_thread(App& app) { std::thread(monitor_thread, monitor_host(app)).detach(); }

}  // namespace kelpa
