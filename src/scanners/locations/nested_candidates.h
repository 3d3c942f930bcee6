// Keeps one list's rows from counting each other's folders when one row lies inside another.
#pragma once

#include <vector>

#include "scan/records.h"
#include "scanners/locations/location_rows.h"

namespace kelpa {

// Removes every sub-item whose path names the folder of another row of `rows` (a row whose folder
// differs from `current`'s). Paths compare component by component: '\' and '/' alike, repeated and
// trailing separators and inner "." ignored, letters exact.
//   sub-items of ".cache/huggingface" with rows [".cache/huggingface", ".cache\huggingface\xet"]
//   => the "xet" sub-item is gone, the others keep their order
void drop_nested_candidates(std::vector<SubItem>& sub_items, const std::vector<CacheLocation>& rows,
                            const CacheLocation& current);

}  // namespace kelpa
