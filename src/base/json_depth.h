// Parsing outside JSON with a bound on nesting: a container deeper than `max_depth` is never built
// (a parsed value is copied by recursion), and `too_deep` tells the caller to turn the text away.
//   parse_json_within_depth("[[1]]", 1, too_deep) => too_deep set
#pragma once

#include <string_view>

#include "base/json_fwd.h"

namespace kelpa {

// A discarded value when the text is no JSON.
Json parse_json_within_depth(std::string_view text, int max_depth, bool& too_deep);

}  // namespace kelpa
