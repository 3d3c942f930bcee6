/*
 * Decodes padded base64 four characters at a time: sextet turns each character into six bits, four
 * of them pack into 24 bits, and the padding decides whether one, two or three top bytes are kept.
 */
#include "base/base64.h"

#include <cstdint>

namespace kelpa {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t at = 0; at < text.size(); at += 4) {
    bool last = at + 4 == text.size();
    // Padding counts only in the last group: a final "=" is 1 and a final "==" is 2, while any
    // other "=" reaches sextet and fails. For "aGk=", padding 1 keeps two bytes, "hi".
    size_t padding = last ? (text[at + 3] == '=') + (text[at + 2] == '=' && text[at + 3] == '=') : 0;
    uint32_t group = 0;
    for (size_t i = 0; i < 4; ++i) {
      int value = i < 4 - padding ? sextet(text[at + i]) : 0;
      if (value < 0) return std::nullopt;
      group = group << 6 | static_cast<uint32_t>(value);
    }
    out.push_back(static_cast<char>(group >> 16));
    if (padding < 2) out.push_back(static_cast<char>(group >> 8 & 0xff));
    if (padding < 1) out.push_back(static_cast<char>(group & 0xff));
  }
  return out;
}

}  // namespace kelpa
