/*
 * Turns lists of known folders into one ScanCategory per list. Every row is measured with
 * dir_size_checked. add_item drops rows of zero bytes, adds the rest to the category total and
 * builds each item through described_item, so the explanation comes from the catalogue. The nested
 * variant first removes sub-items that belong to other rows and then sums what is left again.
 */
#include "scanners/known_location_items.h"

#include "scan/described_item.h"
#include "scan/walkers.h"
#include "scanners/nested_candidates.h"

namespace kelpa {
namespace {

void add_item(ScanCategory& category, const std::string& name, const std::string& path, uint64_t size,
              std::vector<SubItem> rows, Reclaim reclaim) {
  // A row of zero bytes makes no item and leaves the category total untouched.
  if (size == 0) return;
  category.size += size;
  category.items.push_back(described_item(name, path, size, std::move(rows), reclaim));
}

}  // namespace

ScanCategory measure_junk_locations(const platform::Platform& platform, const std::vector<JunkLocation>& rows,
                                    ProgressContext& context, bool skip_node_modules) {
  ScanCategory category;
  for (const auto& row : rows) {
    auto [bytes, sub_items] = dir_size_checked(platform, row.path, context, skip_node_modules);
    // Junk rows carry no reclaim of their own, so every junk item is marked Free.
    add_item(category, row.name, row.path, bytes, std::move(sub_items), Reclaim::Free);
  }
  return category;
}

ScanCategory measure_cache_locations(const platform::Platform& platform, const std::vector<CacheLocation>& rows,
                                     ProgressContext& context, bool skip_node_modules) {
  ScanCategory category;
  for (const auto& row : rows) {
    auto [bytes, sub_items] = dir_size_checked(platform, row.path, context, skip_node_modules);
    add_item(category, row.name, row.path, bytes, std::move(sub_items), row.reclaim);
  }
  return category;
}

ScanCategory measure_nested_cache_locations(const platform::Platform& platform,
                                            const std::vector<CacheLocation>& rows, ProgressContext& context,
                                            bool skip_node_modules) {
  ScanCategory category;
  for (const auto& row : rows) {
    // The walker's own total is ignored because it still includes the folders that
    // drop_nested_candidates removes next.
    auto sub_items = dir_size_checked(platform, row.path, context, skip_node_modules).second;
    drop_nested_candidates(sub_items, rows, row);
    uint64_t size = 0;
    // The size is rebuilt from the sub-items that remain: a row whose children weigh 6 GB and 4
    // GB, where the 4 GB child is another row, reports 6 GB.
    for (const auto& sub_item : sub_items) size += sub_item.size;
    add_item(category, row.name, row.path, size, std::move(sub_items), row.reclaim);
  }
  return category;
}

}  // namespace kelpa
