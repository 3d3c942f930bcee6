/*
 * Runs work for every index on up to one thread per core: each thread, the caller included, claims
 * indices from one shared atomic counter until they pass count. With count 0 no helper starts and
 * no work runs.
 */
#include "scan/each_index.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "scan/helper_budget.h"

namespace kelpa {

void for_each_index(size_t count, const std::function<void(size_t)>& work) {
  std::atomic<size_t> next{0};
  auto take = [&] {
    for (size_t i = next++; i < count; i = next++) work(i);
  };
  size_t threads = std::min<size_t>(count, core_count());
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) {
    // A thread the system refuses only leaves fewer workers.
    try {
      helpers.emplace_back(take);
    } catch (const std::system_error&) {
      break;
    }
  }
  take();
  for (auto& helper : helpers) helper.join();
}

}  // namespace kelpa
