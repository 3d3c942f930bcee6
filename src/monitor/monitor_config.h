// The disk monitor's and auto-clean's settings record, its JSON form (keys in this order, in the
// settings file and in the commands' answers) and the shared state that guards the live copy.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_text.h"
#include "base/json_fwd.h"
#include "scan/keep_list.h"
#include "settings/settings_file.h"

namespace kelpa {

inline constexpr size_t kAutoCleanPathsKept = 500;
// The Cleaning History lists 20 entries: an older run not yet taken could never be listed.
inline constexpr size_t kAutoCleanRunsKept = 20;

// One auto-clean run that removed something, kept until the page takes it for the Cleaning
// History, so that runs made while the window was closed are all listed. JSON:
//   {"at": 1770000000, "bytes": 11953766, "trigger": "schedule", "paths": ["C:\\...\\setup.log"],
//    "cleanedAround": ["C:\\...\\_cacache"]}
// A file written before "cleanedAround" was kept reads as none cleaned around.
struct AutoCleanRun {
  uint64_t at = 0;
  uint64_t bytes = 0;
  std::string trigger;
  // What the run removed, at most kAutoCleanPathsKept of them: each one is gone.
  std::vector<std::string> paths;
  // Folders the run emptied around kept paths inside them, at most kAutoCleanPathsKept: they are
  // still there, so they are not among `paths`.
  std::vector<std::string> cleaned_around;
  // Read from a record an earlier version wrote, which listed the folders it cleaned around among
  // `paths`. Such a record is written back without "cleanedAround", so it stays one.
  bool older_record = false;

  bool operator==(const AutoCleanRun&) const = default;
};
void to_json(Json& j, const AutoCleanRun& v);
// A run that freed nothing and removed nothing has nothing to list.
inline bool removed_something(const AutoCleanRun& run) {
  return run.bytes > 0 || !run.paths.empty() || !run.cleaned_around.empty();
}

struct MonitorConfig {
  bool monitor_enabled = false;
  uint64_t threshold_bytes = 1073741824;  // 1 GiB
  uint64_t rearm_bytes = 1610612736;      // 1.5 GiB
  uint64_t renotify_hours = 6;
  uint64_t last_notified_at = 0;
  bool auto_clean_enabled = false;
  uint64_t auto_clean_interval_days = 7;
  bool auto_clean_on_low_disk = true;
  // 10 GB as the window counts them: 10 x 1024^3 bytes on Windows.
  uint64_t auto_clean_below_bytes = 10 * kByteUnitBase * kByteUnitBase * kByteUnitBase;
  uint64_t last_auto_clean_at = 0;
  uint64_t last_auto_clean_bytes = 0;
  std::string last_auto_clean_trigger;
  // When a run last found the Keep List holding it (auto_clean_hold) and removed nothing; 0 when none
  // did. Such a run is no run: the last run and the schedule stay as they were.
  uint64_t last_auto_clean_held_at = 0;
  // The runs the page has not taken yet, oldest first, at most kAutoCleanRunsKept.
  std::vector<AutoCleanRun> auto_clean_runs;
  // Each entry as stored, with where it keeps; one that cannot be placed stays stored and shown,
  // and holds every removal while it is there.
  KeepList keep_paths;

  bool operator==(const MonitorConfig&) const = default;
};

void to_json(Json& j, const MonitorConfig& v);
// nullopt when a member has the wrong type or the value is not an object; missing members keep
// their defaults and unknown ones are ignored. A Keep List entry that cannot be placed (an earlier
// Kelpa stored it) costs only itself: it is read, kept and held against every removal. A file
// from before the list of runs names the last run's paths under "lastAutoCleanPaths": that run
// becomes the list's one entry.
//   {"monitorEnabled": true}   => defaults with monitor_enabled true
//   {"thresholdBytes": -1}     => nullopt
//   {"keepPaths": ["~\\Docs"]}  => defaults with one Keep List entry, not placed
std::optional<MonitorConfig> monitor_config_from_json(const Json& value);
// Only the Keep List's texts of a settings file's value; nullopt when they are not a list of texts.
//   {"keepPaths": ["C:\\a"], "x": 1} => {"C:\\a"}
//   {}                             => {}
std::optional<std::vector<std::string>> stored_keep_texts(const Json& value);

// Why auto-clean holds: an entry on the stored Keep List that cannot be placed. "" when it may run.
std::string auto_clean_hold(const KeepList& keep_list);
// The settings as the page is answered them: the stored members, then "unplacedKeepPaths" (the
// entries Kelpa cannot place, as given) and "autoCleanHeld" (auto_clean_hold).
Json monitor_config_answer(const MonitorConfig& config);

// One lock over the live settings and the low-disk notification's armed flag, with the file that
// keeps the settings (written outside the lock; the file's own lock, which every Kelpa process
// honours, is taken before this one and released after it). A thread that
// leaves the lock by an exception poisons it for good, and every later user answers as if the
// state were gone.
struct MonitorState {
  std::mutex mutex;
  bool poisoned = false;
  MonitorConfig config;
  bool armed = false;
  uint64_t generation = 0;  // grows with every change, so saves can be ordered
  // The settings as the file was last seen or written to hold, and its bytes then, so that what
  // another process stored since is told from what this one changed.
  MonitorConfig synced;
  std::string synced_bytes;
  // The settings as the page was last answered them: an auto-clean setting it sends unchanged from
  // these is no change of the user's, and leaves what another process stored since.
  MonitorConfig page_seen;
  // The Keep List the page last sent: what it sends next is compared with it, so an entry the page
  // never knew of (another process stored it) is never taken for one the user removed.
  std::vector<std::string> page_keep;
  // The Keep List comes from the page in requests of at most 16 MiB and is written back indented,
  // under three times as long at worst: this bound holds any list a request can carry.
  SettingsFile file{"monitor_config.json", 64u << 20};
};

// Holds MonitorState's lock; marks the state poisoned when its scope is left by an exception.
class MonitorLock {
 public:
  explicit MonitorLock(MonitorState& state)
      : state_(state), lock_(state.mutex), exceptions_(std::uncaught_exceptions()) {}
  ~MonitorLock() {
    if (std::uncaught_exceptions() > exceptions_) state_.poisoned = true;
  }
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;
  bool poisoned() const { return state_.poisoned; }

 private:
  MonitorState& state_;
  std::lock_guard<std::mutex> lock_;
  int exceptions_;
};

}  // namespace kelpa
