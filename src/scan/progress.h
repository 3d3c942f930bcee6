// The running state of one measuring pass (a scan, an explorer listing, an auto-clean run): where
// progress events go, how often, the byte total they carry and the cancel flag walkers poll.
// Safe to share between the workers of one pass.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/event_sink.h"
#include "platform/platform.h"

namespace kelpa {

class SharedWalks;

inline constexpr uint64_t kProgressThrottleNs = 50'000'000;

class ProgressContext {
 public:
  ProgressContext(EventSink& events, const platform::Clock& clock, const std::atomic<bool>& cancel,
                  std::string event_name)
      : events_(events),
        clock_(clock),
        cancel_(cancel),
        event_name_(std::move(event_name)),
        last_emit_ns_(clock.monotonic_ns()) {}

  bool cancelled() const { return cancel_.load(std::memory_order_relaxed); }
  uint64_t bytes_total() const { return total_.load(std::memory_order_relaxed); }
  const std::atomic<bool>& cancel_flag() const { return cancel_; }
  // The scan-wide share of the walks this pass runs; none outside a scan.
  SharedWalks* shared_walks() const { return shared_walks_; }
  void share_walks(SharedWalks& walks) { shared_walks_ = &walks; }

  // Adds bytes to the running total, then emits the pass's event when more than 50 ms have passed
  // since the last one. Concurrent callers race for the slot; exactly one of them emits.
  void report(std::string_view path, uint64_t bytes);
  // How listing a folder went: one the pass was refused leaves its bytes out of the figures, which
  // the view then says. A folder that is not there holds nothing to miss.
  void note_listing(const std::optional<platform::IoError>& failure) {
    if (failure && failure->kind == platform::IoErrorKind::PermissionDenied) {
      refused_.store(true, std::memory_order_relaxed);
    }
  }
  bool met_refused() const { return refused_.load(std::memory_order_relaxed); }
  // Whether an entry that would be a row may be offered by its path (is_offerable_path). One that
  // may not is left out while its folder still counts its bytes; the pass keeps that it met one,
  // so the view can say why the rows fall short of their folder.
  bool offerable(std::string_view path);
  void note_unshown() { unshown_.store(true, std::memory_order_relaxed); }
  bool met_unshown() const { return unshown_.load(std::memory_order_relaxed); }
  // Emits the running total once more when reports since the last event were held back, so the
  // figure a view shows at the end of a stretch of work is the true one. Called between walks,
  // never while one runs.
  void settle();

 private:
  void emit(std::string path, uint64_t total);

  EventSink& events_;
  const platform::Clock& clock_;
  const std::atomic<bool>& cancel_;
  std::string event_name_;
  SharedWalks* shared_walks_ = nullptr;
  std::atomic<uint64_t> last_emit_ns_;
  std::atomic<uint64_t> total_{0};
  std::atomic<bool> refused_{false};
  std::atomic<bool> unshown_{false};
  // What the last event carried; written only by the one caller that won the emit.
  std::mutex emitted_mutex_;
  std::string emitted_path_;
  uint64_t emitted_total_ = 0;
};

inline void report_scan_progress(ProgressContext& context, std::string_view path, uint64_t bytes) {
  context.report(path, bytes);
}

}  // namespace kelpa
