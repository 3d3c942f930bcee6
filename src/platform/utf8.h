// UTF-8 checks shared by both hosts.
#pragma once

#include <string>
#include <string_view>

namespace kelpa::platform {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
// Every ill-formed sequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view text);

}  // namespace kelpa::platform
