// Unicode lower-casing (full case mapping, no locale), never ASCII-only. Each host brings its own
// case tables (ICU here).
//   unicode_lower("C:\\Users\\ÅSA") => "c:\\users\\åsa"
#pragma once

#include <string>
#include <string_view>

namespace kelpa {

std::string unicode_lower(std::string_view text);

}  // namespace kelpa
