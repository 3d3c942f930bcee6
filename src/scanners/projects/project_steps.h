// The scan steps over the project folders: idle dependencies and build output, and the search for
// those folders that begins with the scan and that these and the git step share.
#pragma once

#include "scan/scan_driver.h"

namespace kelpa {

// Searches the project roots (the home folders, then the chosen extra drives) on a thread of its
// own into facts.projects; on the calling thread when the system refuses one.
void begin_project_search(ScanFacts& facts);
void fill_project_deps(ScanState& scan);
void fill_build_artifacts(ScanState& scan);

}  // namespace kelpa
