// Shared-out work: every index is handed out exactly once, however many threads take part.
#include "scan/each_index.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace kelpa {
namespace {

TEST(ForEachIndex, CallsEveryIndexExactlyOnce) {
  for (size_t count : {0u, 1u, 3u, 10'000u}) {
    std::vector<std::atomic<int>> calls(count);
    for_each_index(count, [&](size_t i) { ++calls[i]; });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << i << " of " << count;
  }
}

}  // namespace
}  // namespace kelpa
