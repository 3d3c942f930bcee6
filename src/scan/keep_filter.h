// The last act of a scan: whatever the Keep List covers leaves the results and their totals, and a
// row that holds a kept path counts without the kept bytes, since a clean leaves them in place.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/keep_list.h"
#include "scan/records.h"

namespace kelpa {

// The bytes of one kept path that a row holding it counted.
using KeptSize = std::function<uint64_t(std::string_view kept_path, const SubItem& row)>;

// A kept path inside a row, measured on disk as the row measured it: nothing when the row never
// counted it (it lies behind a link, in a folder the row's rules skip, or deeper than the row
// reads), else a folder with everything the row would count inside it, or the one file.
//   row C:\T\nm skipping node_modules, kept C:\T\nm\node_modules\x => 0
uint64_t kept_size_on_disk(const platform::Platform& platform, std::string_view kept_path, const SubItem& row);

// A row is judged where it really is: a path through a link into a kept folder is kept too.
void drop_kept_items(ScanResults& results, const platform::FileSystem& fs, const KeepList& keep_list,
                     const KeptSize& kept_size);
// Whatever no path text can name exactly (is_offerable_path) leaves the results and their totals
// the same way, for every step alike; the results then say that something was left out.
void drop_unofferable_items(ScanResults& results);
// True keeps the item, possibly with fewer sub-items and a smaller size.
bool filter_kept_sub_items(const platform::FileSystem& fs, const KeepList& keep_list, ScanItem& item,
                           const KeptSize& kept_size);

}  // namespace kelpa
