// An unsigned 64-bit value read from JSON, strictly: the library's own get<uint64_t> would turn -1
// into 2^64-1.
//   7 => 7;  -1, 7.0, 5e3, "7" => nullopt
#pragma once

#include <cstdint>
#include <optional>

#include "base/json_fwd.h"

namespace kelpa {

// Only a JSON integer from 0 up, written without fraction or exponent.
std::optional<uint64_t> json_u64(const Json& value);

}  // namespace kelpa
