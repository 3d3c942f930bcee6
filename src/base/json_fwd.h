// The JSON value type, declared without the library's full header: a header that only names Json
// includes this; the files that build or read values include <nlohmann/json.hpp> as well.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace kelpa {

// Keys keep their insertion order, so records are written in their declared order.
using Json = nlohmann::ordered_json;

}  // namespace kelpa
