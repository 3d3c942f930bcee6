// A long sleep that a stop cuts short: at once on the real clock, within one stretch on the clock a
// test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/stoppable_sleep.h"
#include "platform/system_clock.h"

namespace kelpa::platform {
namespace {

// Raises the stop once `raise_after_ms` have been slept; never when 0.
class StoppingClock final : public Clock {
 public:
  uint64_t wall_seconds() const override { return 0; }
  uint64_t monotonic_ns() const override { return 0; }
  void sleep_ms(uint64_t ms) const override {
    slept_ms += ms;
    if (raise_after_ms != 0 && slept_ms >= raise_after_ms) stop.raise();
  }
  uint64_t raise_after_ms = 0;
  mutable uint64_t slept_ms = 0;
  mutable StopFlag stop;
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
    if (c.stopped_before) clock.stop.raise();
    EXPECT_EQ(sleep_unless_stopped(clock, c.ms, &clock.stop), c.answer);
    EXPECT_EQ(clock.slept_ms, c.slept_ms);
  }
  StoppingClock clock;
  EXPECT_FALSE(sleep_unless_stopped(clock, 1'000, nullptr)) << "no stop: the whole time";
  EXPECT_EQ(clock.slept_ms, 1'000u);
}

// The program's end waits on no sleep: a minute's sleep on the real clock ends when the stop is
// raised, from another thread, or at once when it already was.
TEST(SleepUnlessStopped, TheRealClockWakesWhenTheStopIsRaised) {
  SystemClock clock;
  StopFlag stop;
  auto start = std::chrono::steady_clock::now();
  std::thread raiser([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.raise();
  });
  EXPECT_TRUE(sleep_unless_stopped(clock, 60'000, &stop));
  raiser.join();
  EXPECT_TRUE(sleep_unless_stopped(clock, 60'000, &stop));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the sleep ran its time";
}

}  // namespace
}  // namespace kelpa::platform
