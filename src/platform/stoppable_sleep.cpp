#include "platform/stoppable_sleep.h"

#include <algorithm>

namespace kelpa::platform {

bool sleep_unless_stopped(const Clock& clock, uint64_t ms, const std::atomic<bool>* stop) {
  auto stopped = [stop] { return stop && stop->load(); };
  for (uint64_t left = ms; left > 0 && !stopped();) {
    uint64_t stretch = std::min(left, kStopLookMs);
    clock.sleep_ms(stretch);
    left -= stretch;
  }
  return stopped();
}

}  // namespace kelpa::platform
