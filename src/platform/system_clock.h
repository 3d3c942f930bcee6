// The real clock; both hosts' standard library reads the OS clocks the same way.
#pragma once

#include "platform/clock.h"

namespace kelpa::platform {

class SystemClock final : public Clock {
 public:
  // Every sleep lasts 1/`sleep_divisor` of what is asked (the POSIX stand-in's test seam); 1 on a
  // real machine.
  explicit SystemClock(uint64_t sleep_divisor = 1) : sleep_divisor_(sleep_divisor ? sleep_divisor : 1) {}
  // KELPA_SLEEP_DIVISOR as a whole number; 1 when it is unset or not one.
  static uint64_t divisor_from_environment();
  uint64_t wall_seconds() const override;
  uint64_t wall_ns() const override;
  uint64_t monotonic_ns() const override;
  void sleep_ms(uint64_t ms) const override;
  bool sleep_unless_raised(uint64_t ms, const StopFlag& stop) const override;

 private:
  uint64_t sleep_divisor_;
};

}  // namespace kelpa::platform
