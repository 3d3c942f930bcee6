#include "platform/stoppable_sleep.h"

#include <algorithm>

namespace kelpa::platform {

void StopFlag::raise() {
  {
    // Under the lock, so a sleeper between its check and its wait cannot miss the wake.
    std::lock_guard lock(mutex_);
    raised_.store(true);
  }
  woken_.notify_all();
}

bool StopFlag::wait_for(std::chrono::microseconds time) const {
  std::unique_lock lock(mutex_);
  return woken_.wait_for(lock, time, [this] { return raised_.load(); });
}

bool Clock::sleep_unless_raised(uint64_t ms, const StopFlag& stop) const {
  for (uint64_t left = ms; left > 0 && !stop.raised();) {
    uint64_t stretch = std::min(left, kStopLookMs);
    sleep_ms(stretch);
    left -= stretch;
  }
  return stop.raised();
}

bool sleep_unless_stopped(const Clock& clock, uint64_t ms, const StopFlag* stop) {
  if (!stop) {
    clock.sleep_ms(ms);
    return false;
  }
  return clock.sleep_unless_raised(ms, *stop);
}

}  // namespace kelpa::platform
