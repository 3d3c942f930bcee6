// The last act of a scan: whatever the Keep List covers leaves the results and their totals.
#pragma once

#include <string>
#include <vector>

#include "scan/records.h"

namespace kelpa {

void drop_kept_items(ScanResults& results, const std::vector<std::string>& keep_list);
// True keeps the item, possibly with fewer sub-items and a smaller size.
bool filter_kept_sub_items(const std::vector<std::string>& keep_list, ScanItem& item);

}  // namespace kelpa
