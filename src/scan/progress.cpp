#include "scan/progress.h"

#include <nlohmann/json.hpp>

#include "platform/utf8.h"
#include "scan/records.h"

namespace kelpa {

void ProgressContext::report(std::string_view path, uint64_t bytes) {
  uint64_t total = total_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  uint64_t now = clock_.monotonic_ns();
  uint64_t last = last_emit_ns_.load(std::memory_order_relaxed);
  uint64_t elapsed = now > last ? now - last : 0;
  if (elapsed <= kProgressThrottleNs) return;
  if (!last_emit_ns_.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
  Json payload;
  to_json(payload, ScanProgress{platform::to_valid_utf8(path), total});
  events_.emit(event_name_, payload);
}

}  // namespace kelpa
