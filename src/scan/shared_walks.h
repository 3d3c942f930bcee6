// What the walks of one scan share. Steps run at once and each walk would bring one helper per
// core: together they kept several times more threads than cores runnable, and the step that needs
// a whole core for itself (hashing duplicates) waited behind them. Helpers are therefore drawn from
// one budget for the whole scan.
#pragma once

#include <atomic>

namespace kelpa {

class SharedWalks {
 public:
  explicit SharedWalks(unsigned helpers) : free_helpers_(static_cast<int>(helpers)) {}

  // Up to `wanted` helpers, as many as are free now; none never blocks a walk, whose calling
  // thread then lists alone.
  unsigned take_helpers(unsigned wanted);
  void return_helpers(unsigned count) { free_helpers_.fetch_add(static_cast<int>(count)); }
  bool helpers_free() const { return free_helpers_.load(std::memory_order_relaxed) > 0; }

 private:
  std::atomic<int> free_helpers_;
};

}  // namespace kelpa
