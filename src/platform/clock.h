// Wall time, monotonic time and waiting, so a test can move time on instead of waiting.
#pragma once

#include <cstdint>

namespace kelpa::platform {

class StopFlag;

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds since 1970-01-01 UTC, 0 when the clock reads earlier.
  virtual uint64_t wall_seconds() const = 0;
  // The same instant in nanoseconds; by default the whole seconds, for a test's clock.
  virtual uint64_t wall_ns() const;
  // A monotonic instant in nanoseconds from an arbitrary origin.
  virtual uint64_t monotonic_ns() const = 0;
  // Blocks the calling thread; a test's clock moves on instead of waiting.
  virtual void sleep_ms(uint64_t ms) const;
  // Blocks until `stop` is raised or `ms` have passed; answers whether it was raised. By default in
  // sleeps of a tenth of a second, each through sleep_ms, so a test's clock moves on as it does.
  virtual bool sleep_unless_raised(uint64_t ms, const StopFlag& stop) const;
};

}  // namespace kelpa::platform
