// The disk monitor's and auto-clean's world in memory: settings kept in a map, a clock the test
// moves, notifications recorded, and the startup disk's free space as the test sets it.
#pragma once

#include <atomic>
#include <optional>

#include "monitor/monitor_host.h"
#include "support/fakes.h"

namespace kelpa::testing {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;
constexpr uint64_t kHour = 3600;

struct MonitorFixture {
  explicit MonitorFixture(MonitorConfig config = {}) { state.config = std::move(config); }
  // A run a pass started has ended before the test goes on to the next.
  ~MonitorFixture() { runs.close(); }
  MonitorFixture(const MonitorFixture&) = delete;
  MonitorFixture& operator=(const MonitorFixture&) = delete;

  MapEnvironment env;
  NoFiles fs;
  ManualClock clock;
  MemoryLocalData data;
  RecordingNotifier notifier;
  platform::Platform platform{.env = env, .fs = fs, .clock = clock, .local_data = data, .notifier = notifier};
  RecordingSink sink;
  MonitorState state;
  std::atomic<bool> running{false};
  OwnedThreads runs;
  std::optional<uint64_t> free = 100 * kGiB;  // nullopt: the disk cannot be read
  int disk_reads = 0;
  MonitorHost host{platform, sink, state, running, runs, [this]() -> std::optional<uint64_t> {
                     ++disk_reads;
                     return free;
                   }};
};

}  // namespace kelpa::testing
