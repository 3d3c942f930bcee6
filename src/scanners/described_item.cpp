/*
 * Builds a result item by moving the caller's name, path and rows into it, and looks up its
 * explanation in the catalogue under catalogue_key rather than under the name.
 */
#include "scanners/described_item.h"

#include "scanners/catalog.h"

namespace kelpa {

ScanItem described_item(std::string name, std::string path, uint64_t size, std::vector<SubItem> rows, Reclaim reclaim,
                        std::string_view catalogue_key) {
  ScanItem item;
  // A key the catalogue does not hold leaves the explanation at its default, and the item is still
  // returned.
  if (auto text = item_description(catalogue_key)) item.explanation = std::string(*text);
  item.category_name = std::move(name);
  item.path = std::move(path);
  item.size = size;
  item.sub_items = std::move(rows);
  item.reclaim = reclaim;
  return item;
}

}  // namespace kelpa
