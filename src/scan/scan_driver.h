// start_scan: 24 steps in a fixed order, each announced with its "scan-status" text, filling one
// ScanResults; "cancelled" when the user cancelled, else the results less the Keep List.
#pragma once

#include <string>
#include <vector>

#include "lib/app.h"
#include "lib/expected.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

struct ScanOptions {
  bool skip_node_modules = false;
  bool scan_snapshots = false;
  std::vector<std::string> keep_paths;
};

// The working values the steps share. One per scan.
struct ScanState {
  App& app;
  const std::string home;
  ProgressContext& progress;
  const ScanOptions& options;
  uint64_t now = 0;                        // taken after step 10
  std::vector<std::string> user_roots;     // step 11, reused by step 12
  std::vector<std::string> extra_roots;    // step 13: drives the user chose, searched for projects only
  std::vector<std::string> project_dirs;   // step 13, reused by steps 14 and 23
  ScanResults results;
};

Expected<ScanResults> start_scan(App& app, const ScanOptions& options);

}  // namespace kelpa
