#include "scan/orderings.h"

#include <algorithm>

#include "scan/win_path.h"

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

void sort_paths(std::vector<std::string>& paths) {
  std::stable_sort(paths.begin(), paths.end(),
                   [](const std::string& a, const std::string& b) { return win_path::compare_paths(a, b) < 0; });
}

}  // namespace kelpa
