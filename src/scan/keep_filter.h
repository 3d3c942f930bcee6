// The last act of a scan: whatever the Keep List covers leaves the results and their totals, and a
// row that holds a kept path counts without the kept bytes, since a clean leaves them in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/records.h"

namespace kelpa {

// The bytes on disk of one kept path.
using KeptSize = std::function<uint64_t(std::string_view kept_path)>;

// A kept path measured on disk: a real folder with everything inside it, else the one entry.
uint64_t kept_size_on_disk(const platform::Platform& platform, std::string_view kept_path);

void drop_kept_items(ScanResults& results, const std::vector<std::string>& keep_list, const KeptSize& kept_size);
// Whatever no path text can name exactly (is_offerable_path) leaves the results and their totals
// the same way, for every step alike.
void drop_unofferable_items(ScanResults& results);
// True keeps the item, possibly with fewer sub-items and a smaller size.
bool filter_kept_sub_items(const std::vector<std::string>& keep_list, ScanItem& item, const KeptSize& kept_size);

}  // namespace kelpa
