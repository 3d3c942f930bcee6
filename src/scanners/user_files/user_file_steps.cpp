/*
 * Each step runs one scanner on the shared ScanState's file system, user roots, clock and
 * progress, and stores its answer in the matching field of scan.results.
 */
#include "scanners/user_files/user_file_steps.h"

#include "duplicates/duplicate_scan.h"
#include "scanners/user_files/downloads.h"
#include "scanners/user_files/large_old_files.h"

namespace kelpa {

void fill_large_old_files(ScanState& scan) {
  auto [large, old] = scan_large_old_files(scan.platform.fs, scan.user_roots, scan.now, scan.progress,
                                           scan.options.skip_node_modules);
  scan.results.large_files = std::move(large);
  scan.results.old_files = std::move(old);
}

void fill_duplicates(ScanState& scan) {
  // Duplicates take the home folder as well as the user roots.
  scan.results.duplicates = scan_duplicates(scan.platform.fs, scan.home, scan.user_roots, scan.progress);
}

void fill_downloads(ScanState& scan) {
  scan.results.downloads_clutter = scan_downloads(scan.platform.fs, scan.home, scan.now, scan.progress);
}

}  // namespace kelpa
