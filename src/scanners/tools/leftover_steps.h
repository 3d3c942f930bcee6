// The scan steps for what developer tools and coding agents leave behind.
#pragma once

#include "scan/scan_driver.h"

namespace kelpa {

void fill_stale_toolchains(ScanState& scan);
// The tool caches whose command is gone, then the orphaned editor workspaces after them.
void fill_orphaned_caches(ScanState& scan);
void fill_agent_sessions(ScanState& scan);

}  // namespace kelpa
