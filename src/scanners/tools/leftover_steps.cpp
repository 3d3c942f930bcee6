/*
 * Each step hands one scanner the scan's platform, home folder, project folders or clock, as it
 * needs, and stores the category it returns in the scan's results.
 */
#include "scanners/tools/leftover_steps.h"

#include "scanners/tools/agent_sessions.h"
#include "scanners/tools/orphaned_tool_caches.h"
#include "scanners/tools/orphaned_workspaces.h"
#include "scanners/tools/stale_toolchains.h"

namespace kelpa {

void fill_stale_toolchains(ScanState& scan) {
  scan.results.stale_toolchains = scan_stale_toolchains(scan.platform, scan.home, scan.project_dirs(), scan.progress);
}

void fill_orphaned_caches(ScanState& scan) {
  auto& category = scan.results.orphaned_caches;
  category = scan_orphaned_caches(scan.platform, scan.home, scan.project_dirs(), scan.now, scan.progress);
  // This runs after the assignment above, so the workspace rows join the cache rows instead of
  // being overwritten by them.
  scan_orphaned_workspaces(scan.platform, scan.home, scan.progress, category);
}

void fill_agent_sessions(ScanState& scan) {
  scan.results.agent_sessions = scan_agent_sessions(scan.platform, scan.home, scan.now);
}

}  // namespace kelpa
