// The answer of explore_path: the folder as it was asked for, its children largest first, whether
// it is the explorer's top level, whether the listing came from the folder-size cache, and whether
// it left out a child that no path text names exactly (is_offerable_path).
#pragma once

#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "scan/records.h"

namespace kelpa {

struct ExploreResult {
  std::string path;
  std::vector<SubItem> entries;
  bool is_root = false;
  bool from_cache = false;
  bool unshown_names = false;
};
void to_json(Json& j, const ExploreResult& v);

}  // namespace kelpa
