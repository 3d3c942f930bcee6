// A long sleep that a stop cuts short, for threads that sleep most of their life and must end with
// the program.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace kelpa::platform {

// How long a stoppable sleep goes on once its stop is raised, at most.
inline constexpr uint64_t kStopLookMs = 100;

// Sleeps `ms` through `clock` in stretches of kStopLookMs, so a thread told to stop while it sleeps
// is not held for the rest of a long sleep; answers whether `stop` (none: never) was raised.
//   sleep_unless_stopped(clock, 60'000, &stop)  => false after 60 s; true within 100 ms of a stop
bool sleep_unless_stopped(const Clock& clock, uint64_t ms, const std::atomic<bool>* stop);

}  // namespace kelpa::platform
