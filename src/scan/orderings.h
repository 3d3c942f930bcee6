// The named stable orderings of result lists. Lists shown by size come largest first; elements with
// equal keys keep the order in which they were found.
#pragma once

#include <string>
#include <vector>

#include "scan/records.h"

namespace kelpa {

void sort_sub_items_by_size(std::vector<SubItem>& rows);
void sort_items_by_size(std::vector<ScanItem>& items);
void sort_files_by_size(std::vector<FileEntry>& files);
// Path order, ascending: component by component as the Windows rules split a path.
void sort_paths(std::vector<std::string>& paths);

}  // namespace kelpa
