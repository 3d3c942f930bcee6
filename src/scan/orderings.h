// The named stable orderings of result lists. Lists shown by size come largest first; elements with
// equal keys keep the order in which they were found.
#pragma once

#include <vector>

#include "scan/records.h"

namespace kelpa {

void sort_sub_items_by_size(std::vector<SubItem>& rows);
void sort_items_by_size(std::vector<ScanItem>& items);
void sort_files_by_size(std::vector<FileEntry>& files);

}  // namespace kelpa
