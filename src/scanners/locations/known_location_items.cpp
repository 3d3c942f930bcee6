#include "scanners/locations/known_location_items.h"

#include "scan/walkers.h"
#include "scanners/described_item.h"
#include "scanners/locations/nested_candidates.h"

namespace kelpa {

ScanCategory measure_locations(const platform::Platform& platform, const std::vector<CacheLocation>& rows,
                               ProgressContext& context, bool skip_node_modules, NestedRows nested) {
  ScanCategory category;
  std::vector<std::string> paths;
  for (const auto& row : rows) paths.push_back(row.path);
  auto measured = dirs_size_checked(platform, paths, context, skip_node_modules);
  for (size_t at = 0; at < rows.size(); ++at) {
    const CacheLocation& row = rows[at];
    auto& [size, sub_items] = measured[at];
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
