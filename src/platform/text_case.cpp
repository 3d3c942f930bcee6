#include "platform/text_case.h"

namespace kelpa {

std::string unicode_lower(std::string_view text) {
  // ASCII needs no tables; most paths are ASCII and this runs once per selected path.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (!ascii) return platform::lower_with_host_tables(text);
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace kelpa
