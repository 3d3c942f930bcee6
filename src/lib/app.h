// The application handle: what every command body and background job receives instead of globals.
// The shell (window or kelpa-invoke) builds one App at start-up and keeps it until exit.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "lib/desktop_services.h"
#include "lib/settings_file.h"
#include "monitor/monitor_config.h"
#include "platform/platform.h"
#include "scan/records.h"

namespace kelpa {

// Events from the backend to the page. Implementations must accept calls from any thread; an event
// that cannot be delivered is dropped.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

// Shared by the scan, the explorer and cancel_scan: plain atomic loads and stores, no lock.
struct ScanControl {
  std::atomic<bool> cancel{false};
};

// The background indexer's state. The scan and the cleaner touch only `paused`.
struct PrescanState {
  std::atomic<bool> paused{false};
};

// The extra drive roots the user chose for scanning ("scan_volumes.json").
struct VolumeSelection {
  std::mutex mutex;
  std::vector<std::string> roots;
  uint64_t generation = 0;  // grows with every change, so saves can be ordered
};

struct App {
  platform::Platform& platform;
  EventSink& events;
  ScanControl scan_control;
  VolumeSelection volumes;
  MonitorState monitor;
  SettingsFile volumes_file{"scan_volumes.json"};
  SettingsFile monitor_file{"monitor_config.json"};
  // Registered during setup; absent until then (and in tools that run no indexer).
  std::unique_ptr<PrescanState> prescan;
  // The window's own services; none in kelpa-invoke.
  DesktopServices* desktop = nullptr;

  App(platform::Platform& p, EventSink& e) : platform(p), events(e) {}
};

// Sets PrescanState::paused for the lifetime of a scan or a clean, and clears it on every way out.
class PauseGuard {
 public:
  explicit PauseGuard(App& app) : app_(app) {
    if (app_.prescan) app_.prescan->paused.store(true);
  }
  ~PauseGuard() {
    if (app_.prescan) app_.prescan->paused.store(false);
  }
  PauseGuard(const PauseGuard&) = delete;
  PauseGuard& operator=(const PauseGuard&) = delete;

 private:
  App& app_;
};

}  // namespace kelpa
