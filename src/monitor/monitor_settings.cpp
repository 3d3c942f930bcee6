#include "monitor/monitor_settings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "scan/keep_list.h"

namespace kelpa {
namespace {

struct Change {
  MonitorConfig copy;
  uint64_t generation = 0;
};

// Applies `edit` under the lock and answers the copy to save, or the poisoned-lock error.
template <class Edit>
Expected<Change> change_config(MonitorState& state, Edit edit) {
  MonitorLock lock(state);
  if (lock.poisoned()) return Error{kPoisonedLockText};
  edit(state);
  return Change{state.config, ++state.generation};
}

class NoTrayMenu final : public TrayMenu {
 public:
  void rebuild(bool) override {}
};

}  // namespace

std::string save_monitor_config(platform::LocalData& local_data, MonitorState& state, const MonitorConfig& config,
                                uint64_t generation) {
  return state.file.save(local_data, generation, settings_json_text(Json(config)));
}

TrayMenu& no_tray_menu() {
  static NoTrayMenu menu;
  return menu;
}

MonitorConfig load_monitor_config(platform::LocalData& local_data, MonitorState& state) {
  MonitorConfig config;
  state.file.load(local_data, [&config](std::string_view bytes) {
    auto json = parse_settings_json(bytes);
    auto read = json ? monitor_config_from_json(*json) : std::nullopt;
    if (read) config = std::move(*read);
    return read.has_value();
  });
  return config;
}

void register_monitor_state(MonitorState& state, MonitorConfig config) {
  MonitorLock lock(state);
  state.config = std::move(config);
  state.armed = false;
}

std::optional<MonitorConfig> snapshot_monitor_config(MonitorState& state) {
  MonitorLock lock(state);
  if (lock.poisoned()) return std::nullopt;
  return state.config;
}

std::optional<std::vector<std::string>> stored_keep_paths(MonitorState& state) {
  MonitorLock lock(state);
  if (lock.poisoned()) return std::nullopt;
  return state.config.keep_paths;
}

bool is_monitor_enabled(MonitorState& state) {
  MonitorLock lock(state);
  return !lock.poisoned() && state.config.monitor_enabled;
}

bool keeps_running_in_tray(MonitorState& state) {
  auto config = snapshot_monitor_config(state);
  return config && (config->monitor_enabled || config->auto_clean_enabled);
}

Expected<MonitorConfig> get_monitor_config(MonitorState& state) {
  auto config = snapshot_monitor_config(state);
  if (!config) return Error{kPoisonedLockText};
  return *config;
}

Expected<MonitorConfig> set_monitor_enabled(const platform::Platform& platform, MonitorState& state, TrayMenu& menu,
                                            bool enabled) {
  bool switched_on = false;
  auto change = change_config(state, [enabled, &switched_on](MonitorState& s) {
    switched_on = enabled && !s.config.monitor_enabled;
    s.config.monitor_enabled = enabled;
    if (enabled) s.armed = true;
  });
  if (!change) return change.error();
  if (auto error = save_monitor_config(platform.local_data, state, change->copy, change->generation); !error.empty())
    return Error{error};
  menu.rebuild(enabled);
  // Start at login only helps the monitor, so it follows the user's turning it on, never a repeat of
  // a setting already on: a choice to stop starting at login stays. Failing to switch it on never
  // undoes the setting.
  if (switched_on) (void)platform.login_item.enable();
  return change->copy;
}

bool toggle_monitor_enabled(const platform::Platform& platform, MonitorState& state, TrayMenu& menu) {
  auto stored = set_monitor_enabled(platform, state, menu, !is_monitor_enabled(state));
  return stored ? stored->monitor_enabled : is_monitor_enabled(state);
}

Expected<MonitorConfig> set_auto_clean_config(const platform::Platform& platform, MonitorState& state,
                                              AutoCleanSettings s) {
  // An entry whose folder cannot be told is refused, not stored to be ignored by every run.
  if (auto refusal = keep_list_refusal(s.keep_paths, this_machine_names(platform.env))) return Error{*refusal};
  uint64_t now = platform.clock.wall_seconds();
  bool switches_on = false;
  auto change = change_config(state, [&](MonitorState& locked) {
    MonitorConfig& c = locked.config;
    switches_on = s.enabled && !c.auto_clean_enabled;
    c.auto_clean_enabled = s.enabled;
    c.auto_clean_interval_days = std::clamp<uint64_t>(s.interval_days, 1, 90);
    c.auto_clean_on_low_disk = s.on_low_disk;
    c.auto_clean_below_bytes = s.below_bytes;
    c.keep_paths = std::move(s.keep_paths);
    if (switches_on && c.last_auto_clean_at == 0) c.last_auto_clean_at = now;
  });
  if (!change) return change.error();
  if (auto error = save_monitor_config(platform.local_data, state, change->copy, change->generation); !error.empty())
    return Error{error};
  // As for the monitor: only turning auto-clean on turns start at login on (the page sends its Keep
  // List with the switch as it stands), and its failure changes no answer.
  if (switches_on) (void)platform.login_item.enable();
  return change->copy;
}

void record_auto_clean(const platform::Platform& platform, MonitorState& state, uint64_t bytes,
                       const std::string& trigger, std::vector<std::string> removed,
                       std::vector<std::string> cleaned_around) {
  uint64_t now = platform.clock.wall_seconds();
  if (removed.size() > kAutoCleanPathsKept) removed.resize(kAutoCleanPathsKept);
  if (cleaned_around.size() > kAutoCleanPathsKept) cleaned_around.resize(kAutoCleanPathsKept);
  AutoCleanRun run{now, bytes, trigger, std::move(removed), std::move(cleaned_around)};
  auto change = change_config(state, [&](MonitorState& locked) {
    MonitorConfig& c = locked.config;
    c.last_auto_clean_at = now;
    c.last_auto_clean_bytes = bytes;
    c.last_auto_clean_trigger = trigger;
    if (!removed_something(run)) return;
    c.auto_clean_runs.push_back(std::move(run));
    if (c.auto_clean_runs.size() > kAutoCleanRunsKept) c.auto_clean_runs.erase(c.auto_clean_runs.begin());
  });
  // The outcome stays in memory and is shown; a failed save loses it only across a restart.
  if (change) (void)save_monitor_config(platform.local_data, state, change->copy, change->generation);
}

Expected<std::vector<AutoCleanRun>> take_auto_clean_runs(const platform::Platform& platform, MonitorState& state) {
  std::vector<AutoCleanRun> taken;
  auto change = change_config(state, [&taken](MonitorState& locked) { taken.swap(locked.config.auto_clean_runs); });
  if (!change) return change.error();
  // The page has the runs: should the save fail, the file still names them, and the page, which
  // lists a run once by its time, takes them again after a restart without listing them twice.
  (void)save_monitor_config(platform.local_data, state, change->copy, change->generation);
  for (auto& run : taken) {
    if (!run.older_record) continue;
    std::erase_if(run.paths, [&](const std::string& path) {
      auto meta = platform.fs.metadata(path, false);
      if (!meta || !meta->is_directory()) return false;
      run.cleaned_around.push_back(path);
      return true;
    });
    // Told apart now, it is answered as a run of this version.
    run.older_record = false;
  }
  return taken;
}

}  // namespace kelpa
