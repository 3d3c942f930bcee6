// The scan steps that search the project folders: idle dependencies (which also builds the project
// list that later steps reuse) and build output.
#pragma once

#include "scan/scan_driver.h"

namespace kelpa {

// Searches the project roots (the home folders, then the chosen extra drives) into
// scan.project_dirs, then fills projectDeps.
void fill_project_deps(ScanState& scan);
void fill_build_artifacts(ScanState& scan);

}  // namespace kelpa
