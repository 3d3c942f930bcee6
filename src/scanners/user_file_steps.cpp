/*
 * These three scan steps fill the scan's results for user files. fill_large_old_files sets
 * scan.user_roots, and fill_duplicates reads them, so the large-file step must run before the
 * duplicate step.
 */
#include "scanners/user_file_steps.h"

#include "duplicates/duplicate_scan.h"
#include "scanners/downloads.h"
#include "scanners/large_old_files.h"
#include "scanners/user_roots.h"

namespace kelpa {

void fill_large_old_files(ScanState& scan) {
  const platform::Platform& platform = scan.platform;
  scan.user_roots = user_roots(platform, scan.home);
  auto [large, old] = scan_large_old_files(platform, scan.user_roots, scan.now, scan.progress,
                                           scan.options.skip_node_modules);
  scan.results.large_files = std::move(large);
  scan.results.old_files = std::move(old);
}

void fill_duplicates(ScanState& scan) {
  // The duplicate search covers the same roots the large-file step stored in scan.user_roots.
  scan.results.duplicates = scan_duplicates(scan.platform.fs, scan.home, scan.user_roots, scan.progress);
}

void fill_downloads(ScanState& scan) {
  scan.results.downloads_clutter = scan_downloads(scan.platform, scan.home, scan.now, scan.progress);
}

}  // namespace kelpa
