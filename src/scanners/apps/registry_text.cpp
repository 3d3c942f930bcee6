/*
 * Pairs the raw bytes into little-endian UTF-16 units, converts them to UTF-8, then strips
 * trailing NULs.
 */
#include "scanners/apps/registry_text.h"

#include "platform/utf8.h"

namespace kelpa {

std::optional<std::string> registry_text(const platform::RegistryValue& value) {
  if (value.type != platform::kRegSz && value.type != platform::kRegExpandSz) return std::nullopt;
  const std::string& bytes = value.data;
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // The low byte comes first: bytes 43 00 give unit 0x0043, 'C'.
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  std::string text = platform::utf16_to_utf8(units);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace kelpa
