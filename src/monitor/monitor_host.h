// What the disk monitor and auto-clean work with: the platform, the event sink, the shared monitor
// state, the process-wide flag that lets one auto-clean run exist at a time, and the startup
// disk's free space. The program keeps all of them until it ends; a test builds its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/event_sink.h"
#include "base/owned_threads.h"
#include "monitor/monitor_config.h"
#include "platform/platform.h"

namespace kelpa {

struct MonitorHost {
  const platform::Platform& platform;
  EventSink& events;
  MonitorState& monitor;
  // auto_clean_running: set by spawn_auto_clean, cleared when the run's thread ends.
  std::atomic<bool>& auto_clean_running;
  // Where a run's thread is started: its owner waits for it before letting go of any of the above.
  OwnedThreads& run_threads;
  // The startup disk's free bytes (those the user may use); nullopt when they cannot be read.
  std::function<std::optional<uint64_t>()> startup_disk_free;
  // Raised while auto-clean's cleaner runs, so the background indexer waits; null without one.
  std::atomic<bool>* indexer_paused = nullptr;
  // Told every path a clean was given once it answered, so the folder-size cache drops the sizes
  // that counted them; none without a cache.
  std::function<void(const std::vector<std::string>&)> cleaned;
  // Raised when the program is quitting: a run ends between two entries of the cache it is
  // removing; none without.
  const std::atomic<bool>* stopping = nullptr;
};

}  // namespace kelpa
