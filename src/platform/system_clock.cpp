/*
 * Real time for the Clock interface: wall times come from the system clock (0 before 1970),
 * monotonic time from the steady clock, and every sleep is divided by sleep_divisor_. Its
 * stoppable sleep waits on the StopFlag itself, so a raise ends it at once instead of at the next
 * stretch the base Clock checks.
 */
#include "platform/system_clock.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/stoppable_sleep.h"

namespace kelpa::platform {

void Clock::sleep_ms(uint64_t ms) const { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t Clock::wall_ns() const { return wall_seconds() * 1'000'000'000; }

uint64_t SystemClock::divisor_from_environment() {
  const char* text = std::getenv("KELPA_SLEEP_DIVISOR");
  if (!text) return 1;
  char* end = nullptr;
  unsigned long long divisor = std::strtoull(text, &end, 10);
  // Only a non-empty text made wholly of digits counts, so "12x" and "" both give 1; "0" gets
  // through here, and the constructor turns it into 1.
  return *text && *end == 0 ? divisor : 1;
}

uint64_t SystemClock::wall_seconds() const {
  auto s =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return s > 0 ? static_cast<uint64_t>(s) : 0;
}

uint64_t SystemClock::wall_ns() const {
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return ns > 0 ? static_cast<uint64_t>(ns) : 0;
}

uint64_t SystemClock::monotonic_ns() const {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void SystemClock::sleep_ms(uint64_t ms) const {
  // With a divisor of 10, a 60,000 ms sleep lasts 6,000,000 µs, which is 6 s.
  std::this_thread::sleep_for(std::chrono::microseconds(ms * 1000 / sleep_divisor_));
}

bool SystemClock::sleep_unless_raised(uint64_t ms, const StopFlag& stop) const {
  return stop.wait_for(std::chrono::microseconds(ms * 1000 / sleep_divisor_));
}

}  // namespace kelpa::platform
