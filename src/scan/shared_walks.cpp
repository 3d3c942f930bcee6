#include "scan/shared_walks.h"

#include <algorithm>

namespace kelpa {

unsigned SharedWalks::take_helpers(unsigned wanted) {
  int free = free_helpers_.load();
  for (;;) {
    int taken = std::min(free, static_cast<int>(wanted));
    if (taken <= 0) return 0;
    if (free_helpers_.compare_exchange_weak(free, free - taken)) return static_cast<unsigned>(taken);
  }
}

}  // namespace kelpa
