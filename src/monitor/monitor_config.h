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
#include "settings/settings_file.h"

namespace kelpa {

inline constexpr size_t kAutoCleanPathsKept = 500;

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
  // What the last run removed, for the Cleaning History, at most kAutoCleanPathsKept of them.
  std::vector<std::string> last_auto_clean_paths;
  std::vector<std::string> keep_paths;

  bool operator==(const MonitorConfig&) const = default;
};

void to_json(Json& j, const MonitorConfig& v);
// nullopt when a member has the wrong type or the value is not an object; missing members keep
// their defaults and unknown ones are ignored.
//   {"monitorEnabled": true}   => defaults with monitor_enabled true
//   {"thresholdBytes": -1}     => nullopt
std::optional<MonitorConfig> monitor_config_from_json(const Json& value);

// One lock over the live settings and the low-disk notification's armed flag, with the file that
// keeps the settings (written outside the lock). A thread that
// leaves the lock by an exception poisons it for good, and every later user answers as if the
// state were gone.
struct MonitorState {
  std::mutex mutex;
  bool poisoned = false;
  MonitorConfig config;
  bool armed = false;
  uint64_t generation = 0;  // grows with every change, so saves can be ordered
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
