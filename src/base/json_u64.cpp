#include "base/json_u64.h"

#include <nlohmann/json.hpp>

namespace kelpa {

std::optional<uint64_t> json_u64(const Json& value) {
  // The parser keeps whole numbers written without fraction or exponent in the integer kinds.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) return static_cast<uint64_t>(value.get<int64_t>());
  return std::nullopt;
}

}  // namespace kelpa
