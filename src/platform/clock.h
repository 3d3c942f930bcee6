// Wall time, monotonic time and waiting, so a test can move time on instead of waiting.
#pragma once

#include <cstdint>

namespace kelpa::platform {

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
};

}  // namespace kelpa::platform
