// The background indexer: one thread for the program's life, in the system's background mode,
// that measures the home folder and the chosen extra drives in short passes so the explorer finds
// most folders already measured. A pass stores folders down to depth 5 (rows down to depth 3),
// reuses fresh entries below the roots, rests 100 ms after every 50 ms of work, and stops at its
// budget or as soon as a scan or a clean starts or indexing is switched off.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/event_sink.h"
#include "platform/platform.h"
#include "platform/stoppable_sleep.h"
#include "prescan/prescan_state.h"

namespace kelpa {

inline constexpr uint64_t kFirstPassDelayMs = 120'000;
inline constexpr uint32_t kMaxIndexDepth = 20;
inline constexpr uint32_t kMaxStoredDepth = 5;
inline constexpr uint32_t kMaxRowsDepth = 3;
inline constexpr size_t kMaxCacheEntries = 50'000;
inline constexpr uint64_t kWorkStretchNs = 50'000'000;
inline constexpr uint64_t kRestMs = 100;
inline constexpr uint64_t kProgressEveryNs = 500'000'000;

// What the indexer works with; the program keeps all of it until it ends, a test builds its own.
struct IndexerHost {
  const platform::Platform& platform;
  EventSink& events;
  PrescanState& state;
  // The extra drives chosen for scanning, in their order, read at the start of each pass.
  std::function<std::vector<std::string>()> extra_roots;
  // Whether anyone sees "prescan-progress": the main window is shown (kelpa-invoke always is).
  std::function<bool()> progress_watched;
  // Raised when the program ends: a pass stops at its next folder, the thread's sleep at once;
  // none without.
  const platform::StopFlag* ending = nullptr;
};

// How long a pass may run and how long the thread then sleeps, by power source.
//   Battery         => 40 s, then 2,400 s
//   Mains, Unknown  => 120 s, then 600 s
struct PassSchedule {
  uint64_t budget_ms;
  uint64_t sleep_ms;
};
PassSchedule pass_schedule(platform::PowerSource source);

// One pass; nothing at all (no event, no time recorded) while paused or switched off.
void prescan_pass(const IndexerHost& host, uint64_t budget_ms);

// Until the program ends: background mode, the first delay, then a pass and its sleep by the power
// source.
void prescan_thread(IndexerHost host);

}  // namespace kelpa
