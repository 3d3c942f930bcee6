// Strict standard base64 (RFC 4648, with padding): anything else is refused rather than guessed.
//   decode_base64("aGk=") => "hi";  decode_base64("aGk") => nullopt;  decode_base64("a-k=") => nullopt
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpa {

std::optional<std::string> decode_base64(std::string_view text);

}  // namespace kelpa
