// The real clock; both hosts' standard library reads the OS clocks the same way.
#pragma once

#include "platform/platform.h"

namespace kelpa::platform {

class SystemClock final : public Clock {
 public:
  uint64_t wall_seconds() const override;
  uint64_t monotonic_ns() const override;
};

}  // namespace kelpa::platform
