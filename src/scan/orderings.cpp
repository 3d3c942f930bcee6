#include "scan/orderings.h"

#include <algorithm>

namespace kelpa {
namespace {
template <class T>
void largest_first(std::vector<T>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const T& a, const T& b) { return a.size > b.size; });
}
}  // namespace

void sort_sub_items_by_size(std::vector<SubItem>& rows) { largest_first(rows); }
void sort_items_by_size(std::vector<ScanItem>& items) { largest_first(items); }
void sort_files_by_size(std::vector<FileEntry>& files) { largest_first(files); }

}  // namespace kelpa
