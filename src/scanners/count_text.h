// A count with its noun, singular for exactly one: (1, "file") => "1 file"; (2, "file") => "2 files";
// (0, "session") => "0 sessions".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelpa {

inline std::string count_text(size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

}  // namespace kelpa
