// What kind of character a code point is, by the host's Unicode tables (ICU on POSIX, the OS on
// Windows).
//   is_alphanumeric(U'å') => true;  is_alphanumeric(U'٣') => true;  is_alphanumeric(U'\\') => false
#pragma once

namespace kelpa::platform {

// A letter (alphabetic) or a digit or other number.
bool is_alphanumeric(char32_t c);

}  // namespace kelpa::platform
