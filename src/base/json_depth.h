// Parsing outside JSON with a bound on nesting: a container deeper than `max_depth` is never built
// (a parsed value is copied and written by recursion), and `too_deep` tells the caller to turn the
// text away.
//   parse_json_within_depth("[[1]]", 1, too_deep) => too_deep set
#pragma once

#include <string_view>

#include "base/json_fwd.h"

namespace kelpa {

// The nesting every JSON text from outside is held to: requests on the wire, settings and data
// files, server replies and tool output. Far beyond any real document of these.
inline constexpr int kMaxJsonDepth = 64;

// A discarded value when the text is no JSON.
Json parse_json_within_depth(std::string_view text, int max_depth, bool& too_deep);

// As parse_json_within_depth, and a discarded value when an object holds a key twice, which
// `duplicate` tells: two readers of such a text may each take a different one of the two.
//   parse_json_without_duplicates(R"({"a": 1, "a": 2})", 8, too_deep, duplicate) => duplicate set
Json parse_json_without_duplicates(std::string_view text, int max_depth, bool& too_deep, bool& duplicate);

// For readers that only want usable values: a discarded value also past kMaxJsonDepth.
Json parse_json_or_discard(std::string_view text);

}  // namespace kelpa
