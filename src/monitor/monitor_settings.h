// The monitor and auto-clean settings: "monitor_config.json" in the local data folder, read at
// start-up into the MonitorState, rewritten whole after every change (outside the state's lock).
// Another Kelpa on the same data folder may change them in between: the file is read again before
// every change, every read of the page and every removal, and merged with this process's own
// changes (monitor_config_merge.h). Every change holds the file's lock ("monitor_config.json.lock")
// from that read to the end of its write, taken before the state's lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/expected.h"
#include "monitor/monitor_config.h"
#include "monitor/monitor_config_merge.h"
#include "platform/platform.h"

namespace kelpa {

// What a removal stops with when the settings file is there but its Keep List cannot be read.
inline constexpr const char* kStoredKeepListUnreadable =
    "Stopped: the Keep List in Kelpa's settings file could not be read, so nothing more was removed.";

// The tray menu, whose monitor item follows the setting. The window shell supplies the real one;
// hosts without a tray pass no_tray_menu().
class TrayMenu {
 public:
  virtual ~TrayMenu() = default;
  // Builds the menu again with the monitor item ticked when `monitor_enabled`; a failure keeps
  // the old menu and is not reported.
  virtual void rebuild(bool monitor_enabled) = 0;
};
TrayMenu& no_tray_menu();

// Defaults when the path, the read or the parse fails; a file that is there but cannot be used is
// kept aside first (SettingsFile::load), which the page learns from state.file.kept_copy().
MonitorConfig load_monitor_config(platform::LocalData& local_data, MonitorState& state);
// Fills the state with the file's settings and the armed flag clear.
void register_monitor_state(MonitorState& state, MonitorConfig config);

// Takes what another process may have stored since into the state, merged (merged_monitor_config);
// call with the state's lock held. Answers the error when the file is there but it or its Keep List
// cannot be read; no file changes nothing. When only its other settings cannot be read, the Keep
// List alone is taken, and the next save writes the rest whole.
[[nodiscard]] std::optional<std::string> take_stored_settings(platform::LocalData& local_data, MonitorState& state);

// nullopt when the lock is poisoned.
std::optional<MonitorConfig> snapshot_monitor_config(MonitorState& state);
// The Keep List in force right now: this process's, with what any process has stored in the file
// since (take_stored_settings). The error when the lock is poisoned or the file cannot be read.
Expected<KeepList> stored_keep_list(platform::LocalData& local_data, MonitorState& state);
bool is_monitor_enabled(MonitorState& state);
// While this answers true, closing the window hides it instead of ending the program.
bool keeps_running_in_tray(MonitorState& state);

// The settings in force, with what another process stored since; what the page is answered.
Expected<MonitorConfig> get_monitor_config(platform::LocalData& local_data, MonitorState& state);
// Stores the switch, arms the low-disk notification when switched on, saves, rebuilds the tray
// menu and switches start at login on when monitoring was off and is switched on.
Expected<MonitorConfig> set_monitor_enabled(const platform::Platform& platform, MonitorState& state, TrayMenu& menu,
                                            bool enabled);
// The tray's toggle: switches monitoring to the opposite of what is in force and answers what is
// in force afterwards, which is what the front end must be told (a failed save keeps the new value
// in memory; a poisoned lock changes nothing and reads as off).
bool toggle_monitor_enabled(const platform::Platform& platform, MonitorState& state, TrayMenu& menu);

struct AutoCleanSettings {
  bool enabled = false;
  uint64_t interval_days = 0;
  bool on_low_disk = false;
  uint64_t below_bytes = 0;
  KeepList keep_paths;
};
// The interval is held to 1..90 days; the first switch-on starts the schedule's clock, and a
// switch from off to on turns start at login on. The page sends every auto-clean setting with each
// change: one it sends as it was last answered is no change, and keeps what another process stored
// since. The Keep List is taken as the page's change to the list it sent last: what it added joins
// the stored list, what it dropped leaves it, and entries it never knew of (another process stored
// them) stay. A new entry that keep_list_refusal refuses
// changes nothing and answers its text; one already stored stays, placed or not.
Expected<MonitorConfig> set_auto_clean_config(const platform::Platform& platform, MonitorState& state,
                                              AutoCleanSettings settings);

// The outcome of one auto-clean run with the paths it removed and the folders it cleaned around
// kept paths; a run that removed something also joins the runs not yet taken, the oldest dropped
// beyond kAutoCleanRunsKept. A poisoned lock or a failed save is ignored.
void record_auto_clean(const platform::Platform& platform, MonitorState& state, uint64_t bytes,
                       const std::string& trigger, std::vector<std::string> removed = {},
                       std::vector<std::string> cleaned_around = {});

// A run the Keep List held (auto_clean_hold): its time, and nothing else. A poisoned lock or a
// failed save is ignored.
void record_auto_clean_held(const platform::Platform& platform, MonitorState& state);

// Stores the time of a low-disk notification shown at `at` (the later one stands). A poisoned lock
// or a failed save is ignored: the time in memory still spares a repeat until a restart.
void record_notification(platform::LocalData& local_data, MonitorState& state, uint64_t at);

// The runs not yet taken, oldest first; afterwards none is left, in memory and in the file. Answers
// the poisoned-lock error and takes nothing when the lock is poisoned. A folder an older record
// lists as removed that is still there is answered as cleaned around: that version listed such
// folders among the removed.
Expected<std::vector<AutoCleanRun>> take_auto_clean_runs(const platform::Platform& platform, MonitorState& state);

}  // namespace kelpa
