#include "base/byte_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace kelpa {

std::string byte_text(uint64_t bytes, uint64_t base) {
  static constexpr std::array<const char*, 6> kUnits = {"B", "KB", "MB", "GB", "TB", "PB"};
  if (bytes == 0) return "0 B";
  // Counted, not taken from a logarithm, whose rounding could put a whole unit in the one below.
  size_t exponent = 0;
  double scale = 1;
  while (exponent + 1 < kUnits.size() && static_cast<double>(bytes) >= scale * static_cast<double>(base)) {
    scale *= static_cast<double>(base);
    ++exponent;
  }
  double tenths = std::round(static_cast<double>(bytes) / scale * 10);
  char number[64];
  auto written = std::fmod(tenths, 10) == 0
                     ? std::to_chars(number, number + sizeof number, tenths / 10, std::chars_format::fixed, 0)
                     : std::to_chars(number, number + sizeof number, tenths / 10, std::chars_format::fixed, 1);
  return std::string(number, written.ptr) + " " + kUnits[exponent];
}

}  // namespace kelpa
