/*
 * Builds the trash category from one bin query. A failed query, zero bytes or zero items give an
 * empty category. Otherwise one item points at kRecycleBinTarget, with a single row whose label
 * carries the item count.
 */
#include "scanners/locations/recycle_bin_item.h"

#include "scanners/catalog.h"

namespace kelpa {

bool recycle_bin_holds_something(const Expected<platform::RecycleBinInfo, platform::IoError>& info) {
  return info && info->size >= 1 && info->items >= 1;
}

ScanCategory recycle_bin_category(platform::RecycleBin& bin) {
  ScanCategory category;
  auto info = bin.query();
  if (!recycle_bin_holds_something(info)) return category;
  ScanItem item;
  item.category_name = "Recycle Bin";
  item.path = std::string(kRecycleBinTarget);
  item.size = info->size;
  if (auto text = item_description("Recycle Bin")) item.explanation = std::string(*text);
  item.reclaim = Reclaim::Free;
  // One item reads "1 item"; any other count takes the plural, e.g. "3 items".
  std::string count = std::to_string(info->items) + " item" + (info->items == 1 ? "" : "s");
  item.sub_items.push_back(SubItem{count, item.path, info->size, "directory", ""});
  category.size = info->size;
  category.items.push_back(std::move(item));
  return category;
}

}  // namespace kelpa
