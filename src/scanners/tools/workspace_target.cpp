#include "scanners/tools/workspace_target.h"

#include "platform/utf8.h"

namespace kelpa {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two bytes read as an unsigned hexadecimal number: two digits, or '+' and one digit.
int escaped_byte(char first, char second) {
  int low = hex_value(second);
  if (low < 0) return -1;
  // "+5" reads as 5, while "2B" reads as 43.
  if (first == '+') return low;
  int high = hex_value(first);
  return high < 0 ? -1 : high * 16 + low;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A '%' with fewer than two characters after it, or followed by non-hex characters, is copied
    // as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      int value = escaped_byte(text[i + 1], text[i + 2]);
      if (value >= 0) {
        out.push_back(static_cast<char>(value));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::optional<std::string> workspace_target_path(std::string_view address) {
  constexpr std::string_view kScheme = "file://";
  if (address.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  std::string text = platform::to_valid_utf8(percent_decode(address.substr(kScheme.size())));
  if (text.empty() || text[0] != '/') return std::nullopt;
  size_t start = text.find_first_not_of('/');
  std::string path = start == std::string::npos ? std::string() : text.substr(start);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace kelpa
