// Parsing outside JSON with a bound on nesting: a container deeper than `max_depth` is never built
// (a parsed value is copied and written by recursion), and `too_deep` tells the caller to turn the
// text away. A strict reader also learns of an object that holds one key twice, which a lenient
// parser would read as its last value and so act on a text the sender's other readers take as
// something else.
//   parse_json_within_depth("[[1]]", 1, too_deep)                 => too_deep set
//   parse_json_strictly(R"({"a":{"b":1,"b":2}})", 64, flaws)       => flaws.duplicate_key "b"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"

namespace kelpa {

// The nesting every JSON text from outside is held to: requests on the wire, settings and data
// files, server replies and tool output. Far beyond any real document of these.
inline constexpr int kMaxJsonDepth = 64;

// A discarded value when the text is no JSON.
Json parse_json_within_depth(std::string_view text, int max_depth, bool& too_deep);

// What a strict reader turns away besides a text that is no JSON.
struct JsonFlaws {
  bool too_deep = false;
  std::optional<std::string> duplicate_key;  // the first key met twice within one object
};
// As parse_json_within_depth, also noting the first key that one object holds twice.
Json parse_json_strictly(std::string_view text, int max_depth, JsonFlaws& flaws);

// For readers that only want usable values: a discarded value also past kMaxJsonDepth.
Json parse_json_or_discard(std::string_view text);

}  // namespace kelpa
