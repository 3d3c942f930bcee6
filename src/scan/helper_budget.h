// The threads one scan may keep busy at once: a walk's calling thread while it lists, the walk's
// helpers, and the duplicate step's hashing workers each hold a place.
//
// Walks take helpers only while some are free and give them back when done; a walk's calling thread
// lists whether or not a place is free. Hashing duplicates overdraws instead of waiting: its longest
// file is one thread's work from end to end, and a scan ends when that file does, so its workers
// must not share their cores with walk helpers. While the budget is overdrawn, walk helpers leave
// their walks at their next folder, until it is back.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>

namespace kelpa {

// The machine's cores, at least one: how many threads keep it busy.
inline unsigned core_count() { return std::max(1u, std::thread::hardware_concurrency()); }

// When a scan's reads wait on the disk, its helpers mostly wait rather than compute: each walk may
// then run this many threads per core, and the budget grows to match.
inline constexpr unsigned kThreadsPerCoreOnDisk = 3;

class HelperBudget {
 public:
  // `helpers` to start with; `more_on_disk` added once the scan is found waiting on the disk.
  explicit HelperBudget(unsigned helpers, unsigned more_on_disk = 0)
      : free_(static_cast<int>(helpers)), more_on_disk_(more_on_disk) {}

  // Up to `wanted` helpers, as many as are free now; none never blocks a walk, whose calling
  // thread then lists alone.
  unsigned take(unsigned wanted) {
    int free = free_.load();
    for (;;) {
      int taken = std::min(free, static_cast<int>(wanted));
      if (taken <= 0) return 0;
      if (free_.compare_exchange_weak(free, free - taken)) return static_cast<unsigned>(taken);
    }
  }
  // Takes `count` whether or not they are free; given back like any other.
  void overdraw(unsigned count) { free_.fetch_sub(static_cast<int>(count)); }
  void give_back(unsigned count) { free_.fetch_add(static_cast<int>(count)); }

  bool any_free() const { return free_.load(std::memory_order_relaxed) > 0; }
  bool overdrawn() const { return free_.load(std::memory_order_relaxed) < 0; }

  // Once per scan, whichever walk notices first.
  void mark_on_disk() {
    if (!on_disk_.exchange(true)) give_back(more_on_disk_);
  }
  bool on_disk() const { return on_disk_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> free_;
  const unsigned more_on_disk_;
  std::atomic<bool> on_disk_{false};
};

}  // namespace kelpa
