// start_scan: the steps of a table in their order, each announced with its "scan-status" text,
// filling one ScanResults; "cancelled" when the user cancelled, else the results less the Keep List.
// The table itself lives with the scanners; the driver only runs it.
#pragma once

#include <atomic>
#include <future>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_sink.h"
#include "base/expected.h"
#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

// Shared by the scan, the explorer and cancel_scan: plain atomic loads and stores, no lock.
struct ScanControl {
  std::atomic<bool> cancel{false};
};

struct ScanOptions {
  bool skip_node_modules = false;
  bool scan_snapshots = false;
  std::vector<std::string> keep_paths;
  // The attached drives the user chose: searched for projects only.
  std::vector<std::string> extra_roots;
};

// The working values the steps share. One per scan.
struct ScanState {
  const platform::Platform& platform;
  const std::string home;
  ProgressContext& progress;
  const ScanOptions& options;
  uint64_t now = 0;                       // the clock read once, after the startup-items step
  std::vector<std::string> user_roots;    // settled by the large-files step, reused by the duplicates step
  std::vector<std::string> project_dirs;  // found by the projects step, reused by the steps after it
  ScanResults results;
  // The duplicate search needs nothing the steps before it settle, so it begins with the scan on a
  // thread of its own and only writes `results.duplicates` and the paths it hashed, whose progress
  // its step reports in its turn. Declared last: the thread is joined before anything it uses goes.
  std::vector<std::string> duplicate_paths;
  std::mutex duplicate_paths_mutex;
  std::future<void> duplicates_begun;
};

struct ScanStep {
  std::string_view status;
  // None for a step with nothing to look at on this system (the Apple device steps): it is still
  // announced, so the progress keeps its order, and leaves its category empty.
  void (*run)(ScanState&);
  // Runs, and is announced, only when the scan asks for snapshots.
  bool snapshots_only = false;
  // Called for every step that runs, in table order, before the first step is announced: begins on
  // a thread of its own the work of a step that needs nothing the steps before it settle; the
  // step's `run` waits for it in its turn.
  void (*begin)(ScanState&) = nullptr;
};

Expected<ScanResults> start_scan(const platform::Platform& platform, EventSink& events, ScanControl& control,
                                 const ScanOptions& options, std::span<const ScanStep> steps);

}  // namespace kelpa
