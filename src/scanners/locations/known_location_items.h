// Measures the system junk, developer cache and AI cache rows: one dir_size_checked per row, one
// item per row that holds more than 0 bytes, with the row's direct children as its sub-items and
// the row's own reclaim.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"
#include "scanners/locations/location_rows.h"

namespace kelpa {

// How a list whose rows may lie inside one another counts them.
enum class NestedRows {
  CountedInEach,  // every row measures its whole folder
  CountedOnce,    // a row leaves another row's folder out of its sub-items and its size
};

ScanCategory measure_locations(const platform::Platform& platform, const std::vector<CacheLocation>& rows,
                               ProgressContext& context, bool skip_node_modules,
                               NestedRows nested = NestedRows::CountedInEach);

}  // namespace kelpa
