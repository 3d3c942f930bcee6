#include "scanners/user_files/user_file_steps.h"

#include <future>
#include <system_error>

#include "duplicates/duplicate_scan.h"
#include "scanners/user_files/downloads.h"
#include "scanners/user_files/large_old_files.h"
#include "scanners/user_files/user_roots.h"

namespace kelpa {

void fill_large_old_files(ScanState& scan) {
  const platform::Platform& platform = scan.platform;
  scan.user_roots = user_roots(platform, scan.home);
  auto [large, old] = scan_large_old_files(platform.fs, scan.user_roots, scan.now, scan.progress,
                                           scan.options.skip_node_modules);
  scan.results.large_files = std::move(large);
  scan.results.old_files = std::move(old);
}

void begin_duplicates(ScanState& scan) {
  auto search = [&scan] {
    scan.results.duplicates = scan_duplicates(scan.platform.fs, scan.home, user_roots(scan.platform, scan.home),
                                              scan.progress.cancel_flag(), [&scan](std::string_view path) {
                                                std::lock_guard lock(scan.duplicate_paths_mutex);
                                                scan.duplicate_paths.emplace_back(path);
                                              });
  };
  // A thread the system refuses leaves the search to the step's turn.
  try {
    scan.duplicates_begun = std::async(std::launch::async, search);
  } catch (const std::system_error&) {
  }
}

void fill_duplicates(ScanState& scan) {
  if (!scan.duplicates_begun.valid()) {
    scan.results.duplicates = scan_duplicates(scan.platform.fs, scan.home, scan.user_roots, scan.progress);
    return;
  }
  scan.duplicates_begun.get();
  for (const auto& path : scan.duplicate_paths) report_duplicate_progress(scan.progress, path);
}

void fill_downloads(ScanState& scan) {
  scan.results.downloads_clutter = scan_downloads(scan.platform.fs, scan.home, scan.now, scan.progress);
}

}  // namespace kelpa
