// The one way a scanner makes a result item: its explanation always comes from the catalogue under
// the item's display name (or, for items that share a text, under the given catalogue key).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scan/records.h"

namespace kelpa {

ScanItem described_item(std::string name, std::string path, uint64_t size, std::vector<SubItem> rows, Reclaim reclaim,
                        std::string_view catalogue_key);

inline ScanItem described_item(const std::string& name, std::string path, uint64_t size, std::vector<SubItem> rows,
                               Reclaim reclaim) {
  return described_item(name, std::move(path), size, std::move(rows), reclaim, name);
}

}  // namespace kelpa
