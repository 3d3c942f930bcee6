#include "scan/keep_filter.h"

#include <algorithm>

#include "scan/keep_list.h"

namespace kelpa {

bool filter_kept_sub_items(const std::vector<std::string>& keep_list, ScanItem& item) {
  if (matches_keep_list(item.path, keep_list)) return false;
  // An information-only item has no rows to lose; only its own path can keep it out.
  if (item.sub_items.empty()) return true;
  auto& rows = item.sub_items;
  size_t before = rows.size();
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const SubItem& row) { return matches_keep_list(row.path, keep_list); }),
             rows.end());
  if (rows.empty()) return false;
  if (rows.size() != before) {
    item.size = 0;
    for (const auto& row : rows) item.size += row.size;
  }
  return true;
}

namespace {
template <class Rows, class Keep>
uint64_t retain(Rows& rows, Keep keep) {
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](auto& row) { return !keep(row); }), rows.end());
  uint64_t total = 0;
  for (const auto& row : rows) total += row.size;
  return total;
}
}  // namespace

void drop_kept_items(ScanResults& results, const std::vector<std::string>& keep_list) {
  if (keep_list.empty()) return;
  for (const auto& field : kScanCategoryFields) {
    ScanCategory& category = results.*field.member;
    category.size = retain(category.items, [&](ScanItem& item) { return filter_kept_sub_items(keep_list, item); });
  }
  for (FileCategory* files : {&results.large_files, &results.old_files}) {
    files->size = retain(files->items, [&](const FileEntry& e) { return !matches_keep_list(e.path, keep_list); });
  }
}

}  // namespace kelpa
