#include "monitor/monitor_settings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace kelpa {
namespace {

std::string save(App& app, const MonitorConfig& config, uint64_t generation) {
  return app.monitor_file.save(app.platform.local_data, generation, settings_json_text(Json(config)));
}

struct Change {
  MonitorConfig copy;
  uint64_t generation = 0;
};

// Applies `edit` under the lock and answers the copy to save, or the poisoned-lock error.
template <class Edit>
Expected<Change> change_config(App& app, Edit edit) {
  MonitorLock lock(app.monitor);
  if (lock.poisoned()) return Error{kPoisonedLockText};
  edit(app.monitor);
  return Change{app.monitor.config, ++app.monitor.generation};
}

}  // namespace

MonitorConfig load_monitor_config(App& app) {
  auto bytes = app.monitor_file.read(app.platform.local_data);
  if (!bytes) return {};
  auto json = parse_settings_json(*bytes);
  if (!json) return {};
  return monitor_config_from_json(*json).value_or(MonitorConfig{});
}

void register_monitor_state(App& app, MonitorConfig config) {
  MonitorLock lock(app.monitor);
  app.monitor.config = std::move(config);
  app.monitor.armed = false;
}

std::optional<MonitorConfig> snapshot_monitor_config(App& app) {
  MonitorLock lock(app.monitor);
  if (lock.poisoned()) return std::nullopt;
  return app.monitor.config;
}

bool is_monitor_enabled(App& app) {
  MonitorLock lock(app.monitor);
  return !lock.poisoned() && app.monitor.config.monitor_enabled;
}

bool keeps_running_in_tray(App& app) {
  auto config = snapshot_monitor_config(app);
  return config && (config->monitor_enabled || config->auto_clean_enabled);
}

Expected<MonitorConfig> get_monitor_config(App& app) {
  auto config = snapshot_monitor_config(app);
  if (!config) return Error{kPoisonedLockText};
  return *config;
}

Expected<MonitorConfig> set_monitor_enabled(App& app, bool enabled) {
  auto change = change_config(app, [enabled](MonitorState& state) {
    state.config.monitor_enabled = enabled;
    if (enabled) state.armed = true;
  });
  if (!change) return Error{change.error()};
  if (auto error = save(app, change.value().copy, change.value().generation); !error.empty()) return Error{error};
  if (enabled) app.platform.login_item.enable();
  return change.value().copy;
}

Expected<MonitorConfig> set_auto_clean_config(App& app, AutoCleanSettings s) {
  uint64_t now = app.platform.clock.wall_seconds();
  auto change = change_config(app, [&](MonitorState& state) {
    MonitorConfig& c = state.config;
    bool switches_on = s.enabled && !c.auto_clean_enabled;
    c.auto_clean_enabled = s.enabled;
    c.auto_clean_interval_days = std::clamp<uint64_t>(s.interval_days, 1, 90);
    c.auto_clean_on_low_disk = s.on_low_disk;
    c.auto_clean_below_bytes = s.below_bytes;
    c.keep_paths = std::move(s.keep_paths);
    if (switches_on && c.last_auto_clean_at == 0) c.last_auto_clean_at = now;
  });
  if (!change) return Error{change.error()};
  if (auto error = save(app, change.value().copy, change.value().generation); !error.empty()) return Error{error};
  if (s.enabled) app.platform.login_item.enable();
  return change.value().copy;
}

void record_auto_clean(App& app, uint64_t bytes, const std::string& trigger) {
  uint64_t now = app.platform.clock.wall_seconds();
  auto change = change_config(app, [&](MonitorState& state) {
    state.config.last_auto_clean_at = now;
    state.config.last_auto_clean_bytes = bytes;
    state.config.last_auto_clean_trigger = trigger;
  });
  if (change) save(app, change.value().copy, change.value().generation);
}

}  // namespace kelpa
