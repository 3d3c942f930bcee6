#include "scanners/locations/known_location_items.h"

#include "scan/walkers.h"
#include "scanners/described_item.h"
#include "scanners/locations/nested_candidates.h"

namespace kelpa {

ScanCategory measure_locations(const platform::Platform& platform, const std::vector<CacheLocation>& rows,
                               ProgressContext& context, bool skip_node_modules, NestedRows nested) {
  ScanCategory category;
  for (const auto& row : rows) {
    auto [size, sub_items] = dir_size_checked(platform, row.path, context, skip_node_modules);
    if (nested == NestedRows::CountedOnce) {
      drop_nested_candidates(sub_items, rows, row);
      size = 0;
      for (const auto& sub_item : sub_items) size += sub_item.size;
    }
    if (size == 0) continue;
    category.size += size;
    category.items.push_back(described_item(row.name, row.path, size, std::move(sub_items), row.reclaim));
  }
  return category;
}

}  // namespace kelpa
