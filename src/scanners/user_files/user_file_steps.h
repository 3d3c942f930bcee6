// The scan steps over the user's own files: large and old files (which also settle the user roots
// that the duplicate step reuses), duplicates, and stale downloads.
#pragma once

#include "scan/scan_driver.h"

namespace kelpa {

void fill_large_old_files(ScanState& scan);
// Begins the duplicate search when the scan starts (over the same user roots the large-files step
// settles later); its step then takes the answer.
void begin_duplicates(ScanState& scan);
void fill_duplicates(ScanState& scan);
void fill_downloads(ScanState& scan);

}  // namespace kelpa
