// A long sleep that a stop cuts short within one stretch, through the clock a test moves.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/stoppable_sleep.h"

namespace kelpa::platform {
namespace {

// Raises the stop once `raise_after_ms` have been slept; never when 0.
class StoppingClock final : public Clock {
 public:
  uint64_t wall_seconds() const override { return 0; }
  uint64_t monotonic_ns() const override { return 0; }
  void sleep_ms(uint64_t ms) const override {
    slept_ms += ms;
    if (raise_after_ms != 0 && slept_ms >= raise_after_ms) stop.store(true);
  }
  uint64_t raise_after_ms = 0;
  mutable uint64_t slept_ms = 0;
  mutable std::atomic<bool> stop{false};
};

TEST(SleepUnlessStopped, SleepsItsWholeTimeUnlessStoppedAndThenAtMostOneStretchMore) {
  struct Case {
    const char* what;
    uint64_t ms;
    bool stopped_before;
    uint64_t raise_after_ms;
    uint64_t slept_ms;
    bool answer;
  };
  const Case cases[] = {
      {"never stopped", 60'000, false, 0, 60'000, false},
      {"a time that is no whole number of stretches", 250, false, 0, 250, false},
      {"stopped before it began", 60'000, true, 0, 0, true},
      {"stopped part way", 120'000, false, 30'050, 30'100, true},
      {"stopped in its last stretch", 1'000, false, 1'000, 1'000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoppingClock clock;
    clock.raise_after_ms = c.raise_after_ms;
    clock.stop = c.stopped_before;
    EXPECT_EQ(sleep_unless_stopped(clock, c.ms, &clock.stop), c.answer);
    EXPECT_EQ(clock.slept_ms, c.slept_ms);
  }
  StoppingClock clock;
  EXPECT_FALSE(sleep_unless_stopped(clock, 1'000, nullptr)) << "no stop: the whole time";
  EXPECT_EQ(clock.slept_ms, 1'000u);
}

}  // namespace
}  // namespace kelpa::platform
