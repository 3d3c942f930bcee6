// The Recycle Bin as the scan shows it: one pseudo-path stands for the whole bin of every drive,
// and the cleaner recognises it by that text.
//   bin holding 3 items, 5000 bytes => one "Recycle Bin" item with a row "3 items"
//   empty bin or failed query      => an empty category
#pragma once

#include <string_view>

#include "platform/io_error.h"
#include "platform/recycle_bin.h"
#include "scan/records.h"

namespace kelpa {

inline constexpr std::string_view kRecycleBinTarget = "recyclebin://all";

// True when the query answered and the bin holds at least one item of at least one byte.
bool recycle_bin_holds_something(const Expected<platform::RecycleBinInfo, platform::IoError>& info);

// The scan's trash category: one "Recycle Bin" item when the bin holds anything, else empty.
ScanCategory recycle_bin_category(platform::RecycleBin& bin);

}  // namespace kelpa
