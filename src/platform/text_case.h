// Unicode lower-casing (full case mapping, no locale), never ASCII-only. Each host brings its own
// case tables (ICU on POSIX, the OS on Windows).
//   unicode_lower("C:\\Users\\ÅSA") => "c:\\users\\åsa"
#pragma once

#include <string>
#include <string_view>

namespace kelpa {

std::string unicode_lower(std::string_view text);

// Two names as Windows matches them: in any letter case.
inline bool same_name_in_any_case(std::string_view a, std::string_view b) {
  return unicode_lower(a) == unicode_lower(b);
}

namespace platform {
// The host's half of unicode_lower, for texts that are not plain ASCII.
std::string lower_with_host_tables(std::string_view text);
}  // namespace platform

}  // namespace kelpa
