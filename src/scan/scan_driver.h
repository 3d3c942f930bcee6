// start_scan: the steps of a table, each announced with its "scan-status" text, filling one
// ScanResults; "cancelled" when the user cancelled, else the results less the Keep List, with each
// file that has several names counted as a clean would free it (scan/linked_files.h). Steps run
// several at once, yet the view hears them as if they ran one after another: a step's events wait
// until every step before it is done. The table itself lives with the scanners; the driver only
// runs it.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_sink.h"
#include "base/expected.h"
#include "platform/platform.h"
#include "scan/keep_list.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

// Hands each scan and each explorer listing a cancel flag of its own, and raises every live one on
// cancel_scan. A pass never clears another's flag, so a listing begun after a cancelled scan does
// not wait for that scan to end, and a new scan does not revive a cancelled listing.
class ScanControl {
 public:
  using Token = std::shared_ptr<std::atomic<bool>>;
  // A fresh, clear flag, raised by every cancel() until the last copy of it goes.
  Token begin_pass();
  void cancel();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<std::atomic<bool>>> live_;
};

struct ScanOptions {
  bool skip_node_modules = false;
  bool scan_snapshots = false;
  KeepList keep_paths;
  // The attached drives the user chose: searched for projects only.
  std::vector<std::string> extra_roots;
};

// What every step may read, settled before the first step runs, and what the steps fill. One per
// scan.
struct ScanFacts {
  const platform::Platform& platform;
  const std::string home;
  const ScanOptions& options;
  // For work settled before the steps: it reads the scan's cancel flag and reports nothing.
  ProgressContext& quiet;
  uint64_t now = 0;                     // the clock, read once for every step that judges ages
  std::vector<std::string> user_roots;  // searched by the large-file, old-file and duplicate steps
  // The project folders, searched for on a thread of their own while the first steps run.
  std::shared_future<std::vector<std::string>> projects;
  ScanResults results;
};

// One step's view of the scan: the shared facts and its own progress context. Each step writes only
// its own categories of `results`.
struct ScanState {
  const platform::Platform& platform;
  const std::string& home;
  ProgressContext& progress;
  const ScanOptions& options;
  const uint64_t now;
  const std::vector<std::string>& user_roots;
  ScanResults& results;
  // A step's own copy: threads may wait on one search only through copies of their own.
  std::shared_future<std::vector<std::string>> projects;

  // Waits for the search that began with the scan.
  const std::vector<std::string>& project_dirs() const { return projects.get(); }
};

struct ScanStep {
  std::string_view status;
  // None for a step with nothing to look at on this system (the Apple device steps): it is still
  // announced, so the progress keeps its order, and leaves its category empty.
  void (*run)(ScanState&);
  // Runs, and is announced, only when the scan asks for snapshots.
  bool snapshots_only = false;
};

// Settles the facts the steps share (the user's folders, the project search) before any runs.
using ScanPreparation = void (*)(ScanFacts&);

Expected<ScanResults> start_scan(const platform::Platform& platform, EventSink& events, ScanControl& control,
                                 const ScanOptions& options, std::span<const ScanStep> steps, ScanPreparation prepare);

}  // namespace kelpa
