// A long sleep that a stop cuts short, for threads that sleep most of their life and must end with
// the program.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"

namespace kelpa::platform {

// Raised once, as the program ends: wakes every thread sleeping on it at that moment, so an exit
// waits for no sleep to run out.
class StopFlag {
 public:
  void raise();
  bool raised() const { return raised_.load(); }
  // Waits until raised or `time` has passed, in real time; answers raised().
  bool wait_for(std::chrono::microseconds time) const;

 private:
  std::atomic<bool> raised_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable woken_;
};

// How long a stoppable sleep goes on once its stop is raised, at most, on a test's clock, which
// moves on in stretches of this length; the real clock wakes at once.
inline constexpr uint64_t kStopLookMs = 100;

// Sleeps `ms` through `clock` unless `stop` (none: never) is raised; answers whether it was.
//   sleep_unless_stopped(clock, 60'000, &stop)  => false after 60 s; true as soon as stop is raised
bool sleep_unless_stopped(const Clock& clock, uint64_t ms, const StopFlag* stop);

}  // namespace kelpa::platform
