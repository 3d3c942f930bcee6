/*
 * Keeps the pass's byte total in atomics and throttles its progress events. report adds bytes and
 * emits at most about once per throttle window. settle sends the final total again when it differs
 * from the last event. emit records what it sent, under a mutex, before handing the JSON payload
 * to the event sink.
 */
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
  // Losing the exchange means another caller already moved last_emit_ns_ into this window and
  // emits instead.
  if (!last_emit_ns_.compare_exchange_strong(last, now, std::memory_order_relaxed)) return;
  emit(platform::to_valid_utf8(path), total);
}

bool ProgressContext::offerable(std::string_view path) {
  if (is_offerable_path(path)) return true;
  note_unshown();
  return false;
}

void ProgressContext::settle() {
  uint64_t total = bytes_total();
  std::string path;
  {
    std::lock_guard lock(emitted_mutex_);
    if (total == emitted_total_) return;
    path = emitted_path_;
  }
  last_emit_ns_.store(clock_.monotonic_ns(), std::memory_order_relaxed);
  emit(std::move(path), total);
}

void ProgressContext::emit(std::string path, uint64_t total) {
  Json payload;
  to_json(payload, ScanProgress{path, total});
  {
    std::lock_guard lock(emitted_mutex_);
    emitted_path_ = std::move(path);
    emitted_total_ = total;
  }
  events_.emit(event_name_, payload);
}

}  // namespace kelpa
