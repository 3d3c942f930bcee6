// Measures the system junk, developer cache and AI cache rows: one dir_size_checked per row, one
// item per row that holds more than 0 bytes, with the row's direct children as its sub-items.
#pragma once

#include <vector>

#include "platform/platform.h"
#include "scan/cache_targets.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

// Items of reclaim "free".
ScanCategory measure_junk_locations(const platform::Platform& platform, const std::vector<JunkLocation>& rows,
                                    ProgressContext& context, bool skip_node_modules);
// Items of each row's own reclaim.
ScanCategory measure_cache_locations(const platform::Platform& platform, const std::vector<CacheLocation>& rows,
                                     ProgressContext& context, bool skip_node_modules);
// As measure_cache_locations, but a row that holds another row's folder leaves that folder out of
// its sub-items and its size, so nested caches are counted once.
ScanCategory measure_nested_cache_locations(const platform::Platform& platform,
                                            const std::vector<CacheLocation>& rows, ProgressContext& context,
                                            bool skip_node_modules);

}  // namespace kelpa
