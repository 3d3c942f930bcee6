// The pseudo-paths a scan produces for things that are not one file or folder, and the remover
// that owns each. Tested in table order, byte for byte; the first that matches takes the path.
//   "recyclebin://all"   => the Recycle Bin remover
//   "recyclebin://other" => no target: a plain path
//   "docker://builder"   => the Docker remover
#pragma once

#include <string_view>

#include "clean/clean_context.h"
#include "clean/clean_result.h"

namespace kelpa {

struct SpecialTarget {
  std::string_view prefix;
  bool exact;  // the whole path must equal the prefix
  RemovalOutcome (*remove)(CleanContext& context, std::string_view path);
};

// nullptr for a plain path.
const SpecialTarget* special_target_for(std::string_view path);

}  // namespace kelpa
