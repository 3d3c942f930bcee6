#include "monitor/monitor_settings.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "scan/keep_list.h"

namespace kelpa {
namespace {

bool holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Writes the copy taken at `generation` (MonitorState::generation); answers "" or the error text.
std::string save_monitor_config(platform::LocalData& local_data, MonitorState& state, const MonitorConfig& config,
                                uint64_t generation) {
  std::string bytes = settings_json_text(Json(config));
  auto error = state.file.save(local_data, generation, bytes);
  if (!error.empty()) return error;
  MonitorLock lock(state);
  // A later change is saved with its own settings, which it read the file for.
  if (!lock.poisoned() && generation == state.generation) {
    state.synced = config;
    state.synced_bytes = std::move(bytes);
  }
  return {};
}

// Applies `edit` over the settings as stored now and writes them, holding the file's lock from the
// read to the end of the write, so that no other process writes in between and nothing it stored
// is lost. The file lock is taken before the state's lock and released after it. Answers the
// settings written, or the poisoned-lock error, or the error `edit` answers (then nothing changes),
// or why the file could not be locked or written (the change then stays in memory only). A file
// that cannot be read leaves this process's settings as they are; the save then writes them whole.
template <class Edit>
Expected<MonitorConfig> store_change(platform::LocalData& local_data, MonitorState& state, Edit edit) {
  auto held = state.file.lock(local_data);
  MonitorConfig copy;
  uint64_t generation = 0;
  {
    MonitorLock lock(state);
    if (lock.poisoned()) return Error{kPoisonedLockText};
    (void)take_stored_settings(local_data, state);
    if (std::optional<std::string> refusal = edit(state)) return Error{*refusal};
    copy = state.config;
    generation = ++state.generation;
  }
  if (!held) return held.error();
  if (auto error = save_monitor_config(local_data, state, copy, generation); !error.empty()) return Error{error};
  return copy;
}

class NoTrayMenu final : public TrayMenu {
 public:
  void rebuild(bool) override {}
};

}  // namespace

std::optional<std::string> take_stored_settings(platform::LocalData& local_data, MonitorState& state) {
  auto bytes = state.file.read_current(local_data);
  if (!bytes) return bytes.error().text;
  if (!*bytes || **bytes == state.synced_bytes) return std::nullopt;
  auto json = parse_settings_json(**bytes);
  auto stored_keep = json ? stored_keep_texts(*json) : std::nullopt;
  if (!stored_keep) return std::string(kStoredKeepListUnreadable);
  auto stored = monitor_config_from_json(*json);
  if (!stored) {
    // The Keep List binds every removal, so it is taken even from a file whose other settings
    // cannot be read: those count as unchanged there.
    stored = state.synced;
    stored->keep_paths = keep_list_of(*stored_keep, state.config.keep_paths);
  }
  state.config = merged_monitor_config(*stored, state.synced, state.config);
  state.synced = std::move(*stored);
  state.synced_bytes = std::move(**bytes);
  return std::nullopt;
}

TrayMenu& no_tray_menu() {
  static NoTrayMenu menu;
  return menu;
}

MonitorConfig load_monitor_config(platform::LocalData& local_data, MonitorState& state) {
  MonitorConfig config;
  std::string read_bytes;
  state.file.load(local_data, [&config, &read_bytes](std::string_view bytes) {
    auto json = parse_settings_json(bytes);
    auto read = json ? monitor_config_from_json(*json) : std::nullopt;
    if (read) {
      config = std::move(*read);
      read_bytes = bytes;
    }
    return read.has_value();
  });
  MonitorLock lock(state);
  state.synced_bytes = std::move(read_bytes);
  return config;
}

void register_monitor_state(MonitorState& state, MonitorConfig config) {
  MonitorLock lock(state);
  state.synced = config;
  state.page_seen = config;
  // No page has been answered a list yet: one it sends before it asks only adds entries, so an
  // entry another process stored is never taken for one the user removed.
  state.page_keep.clear();
  state.config = std::move(config);
  state.armed = false;
}

std::optional<MonitorConfig> snapshot_monitor_config(MonitorState& state) {
  MonitorLock lock(state);
  if (lock.poisoned()) return std::nullopt;
  return state.config;
}

Expected<KeepList> stored_keep_list(platform::LocalData& local_data, MonitorState& state) {
  MonitorLock lock(state);
  if (lock.poisoned()) return Error{kPoisonedLockText};
  if (auto error = take_stored_settings(local_data, state)) return Error{*error};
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

Expected<MonitorConfig> get_monitor_config(platform::LocalData& local_data, MonitorState& state) {
  MonitorLock lock(state);
  if (lock.poisoned()) return Error{kPoisonedLockText};
  // What another process stored shows too; a file that cannot be read shows this process's settings.
  (void)take_stored_settings(local_data, state);
  state.page_seen = state.config;
  state.page_keep = keep_texts(state.config.keep_paths);
  return state.config;
}

namespace {

// The page is answered the whole settings; the tray only tells it the switch.
enum class Answered { Page, Tray };

Expected<MonitorConfig> switch_monitor(const platform::Platform& platform, MonitorState& state, TrayMenu& menu,
                                       bool enabled, Answered answered) {
  bool switched_on = false;
  auto stored = store_change(platform.local_data, state, [&](MonitorState& s) {
    switched_on = enabled && !s.config.monitor_enabled;
    s.config.monitor_enabled = enabled;
    if (enabled) s.armed = true;
    if (answered == Answered::Page) s.page_seen = s.config;
    return std::optional<std::string>();
  });
  if (!stored) return stored.error();
  menu.rebuild(enabled);
  // Start at login only helps the monitor, so it follows the user's turning it on, never a repeat of
  // a setting already on: a choice to stop starting at login stays. Failing to switch it on never
  // undoes the setting.
  if (switched_on) (void)platform.login_item.enable();
  return stored;
}

}  // namespace

Expected<MonitorConfig> set_monitor_enabled(const platform::Platform& platform, MonitorState& state, TrayMenu& menu,
                                            bool enabled) {
  return switch_monitor(platform, state, menu, enabled, Answered::Page);
}

bool toggle_monitor_enabled(const platform::Platform& platform, MonitorState& state, TrayMenu& menu) {
  auto stored = switch_monitor(platform, state, menu, !is_monitor_enabled(state), Answered::Tray);
  return stored ? stored->monitor_enabled : is_monitor_enabled(state);
}

Expected<MonitorConfig> set_auto_clean_config(const platform::Platform& platform, MonitorState& state,
                                              AutoCleanSettings s) {
  uint64_t now = platform.clock.wall_seconds();
  const auto own_names = this_machine_names(platform.env);
  bool switches_on = false;
  auto stored = store_change(platform.local_data, state, [&](MonitorState& locked) -> std::optional<std::string> {
    MonitorConfig& c = locked.config;
    const auto sent = keep_texts(s.keep_paths);
    const auto stored = keep_texts(c.keep_paths);
    // A new entry whose folder cannot be told is refused, not stored to be ignored by every run; one
    // stored already (an earlier Kelpa took it) is the user's to remove, so the page can still send it.
    KeepList fresh;
    for (const auto& entry : s.keep_paths) {
      if (!holds(stored, entry.given)) fresh.push_back(entry);
    }
    if (auto refusal = keep_list_refusal(fresh, own_names)) return refusal;
    std::vector<std::string> kept;
    for (const auto& text : stored) {
      if (holds(sent, text) || !holds(locked.page_keep, text)) kept.push_back(text);
    }
    for (const auto& text : sent) {
      if (!holds(kept, text)) kept.push_back(text);
    }
    KeepList known = c.keep_paths;
    known.insert(known.end(), s.keep_paths.begin(), s.keep_paths.end());
    // The page sends every setting with the one the user changed: what it sends as it was last
    // answered leaves the value in force, which another process may have stored since.
    const MonitorConfig& seen = locked.page_seen;
    const bool enabled = s.enabled != seen.auto_clean_enabled ? s.enabled : c.auto_clean_enabled;
    switches_on = enabled && !c.auto_clean_enabled;
    c.auto_clean_enabled = enabled;
    const uint64_t days = s.interval_days != seen.auto_clean_interval_days ? s.interval_days
                                                                           : c.auto_clean_interval_days;
    c.auto_clean_interval_days = std::clamp<uint64_t>(days, 1, 90);
    if (s.on_low_disk != seen.auto_clean_on_low_disk) c.auto_clean_on_low_disk = s.on_low_disk;
    if (s.below_bytes != seen.auto_clean_below_bytes) c.auto_clean_below_bytes = s.below_bytes;
    c.keep_paths = keep_list_of(kept, known);
    locked.page_keep = sent;
    if (switches_on && c.last_auto_clean_at == 0) c.last_auto_clean_at = now;
    locked.page_seen = c;
    return std::optional<std::string>();
  });
  if (!stored) return stored.error();
  // As for the monitor: only turning auto-clean on turns start at login on (the page sends its Keep
  // List with the switch as it stands), and its failure changes no answer.
  if (switches_on) (void)platform.login_item.enable();
  return stored;
}

void record_auto_clean(const platform::Platform& platform, MonitorState& state, uint64_t bytes,
                       const std::string& trigger, std::vector<std::string> removed,
                       std::vector<std::string> cleaned_around) {
  uint64_t now = platform.clock.wall_seconds();
  if (removed.size() > kAutoCleanPathsKept) removed.resize(kAutoCleanPathsKept);
  if (cleaned_around.size() > kAutoCleanPathsKept) cleaned_around.resize(kAutoCleanPathsKept);
  AutoCleanRun run{now, bytes, trigger, std::move(removed), std::move(cleaned_around)};
  // The outcome stays in memory and is shown; a failed save loses it only across a restart.
  (void)store_change(platform.local_data, state, [&](MonitorState& locked) {
    MonitorConfig& c = locked.config;
    c.last_auto_clean_at = now;
    c.last_auto_clean_bytes = bytes;
    c.last_auto_clean_trigger = trigger;
    if (removed_something(run)) {
      c.auto_clean_runs.push_back(std::move(run));
      if (c.auto_clean_runs.size() > kAutoCleanRunsKept) c.auto_clean_runs.erase(c.auto_clean_runs.begin());
    }
    return std::optional<std::string>();
  });
}

void record_auto_clean_held(const platform::Platform& platform, MonitorState& state) {
  uint64_t now = platform.clock.wall_seconds();
  (void)store_change(platform.local_data, state, [now](MonitorState& locked) {
    locked.config.last_auto_clean_held_at = now;
    return std::optional<std::string>();
  });
}

void record_notification(platform::LocalData& local_data, MonitorState& state, uint64_t at) {
  (void)store_change(local_data, state, [at](MonitorState& locked) {
    locked.config.last_notified_at = std::max(locked.config.last_notified_at, at);
    return std::optional<std::string>();
  });
}

Expected<std::vector<AutoCleanRun>> take_auto_clean_runs(const platform::Platform& platform, MonitorState& state) {
  std::vector<AutoCleanRun> taken;
  bool took = false;
  auto stored = store_change(platform.local_data, state, [&](MonitorState& locked) {
    taken.swap(locked.config.auto_clean_runs);
    took = true;
    return std::optional<std::string>();
  });
  // The page has the runs: should the save fail, the file still names them, and the page, which
  // lists a run once by its time, takes them again after a restart without listing them twice.
  if (!took) return stored.error();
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
