// The scan steps over the user's own files: large and old files, duplicates, and stale downloads.
#pragma once

#include "scan/scan_driver.h"

namespace kelpa {

void fill_large_old_files(ScanState& scan);
void fill_duplicates(ScanState& scan);
void fill_downloads(ScanState& scan);

}  // namespace kelpa
