/*
 * Decodes UTF-8 one code point at a time with strict checks, decodes UTF-16 with surrogate
 * pairing, and encodes each code point again in the other form. Every lossy path turns a bad
 * sequence into U+FFFD. The exact pair instead carries an unpaired surrogate through as its
 * three-byte spelling and back again. is_blank reuses the strict decoder against a table of
 * white-space code points.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace kelpa::platform {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Length of the well-formed sequence at s[i] and its code point, or 0 when it is ill-formed.
size_t decode(std::string_view s, size_t i, uint32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // The lead byte's top bits give the number of continuation bytes: 110xxxxx means one, 1110xxxx
  // two and 11110xxx three. A continuation byte, or 0xF8 and above, gives 0. The bounds check
  // rejects a sequence that the end of the text cuts off.
  size_t extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 0;
  if (extra == 0 || i + extra >= s.size()) return 0;
  // For "\xC3\xA5", 0xC3 keeps its low five bits, 0x03, and then (0x03 << 6) | 0x25 gives U+00E5.
  cp = c & (0x7F >> (extra + 1));
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms such as C0 80, which decodes to 0 but a two-byte form must reach at
  // least 0x80. It also rejects surrogates and anything past U+10FFFF.
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return extra + 1;
}

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at text[i] and how many units it takes; an unpaired surrogate is U+FFFD.
size_t decode16(std::u16string_view text, size_t i, uint32_t& cp) {
  char16_t c = text[i];
  if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
    // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    cp = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    return 2;
  }
  cp = is_high_surrogate(c) || is_low_surrogate(c) ? kReplacement : c;
  return 1;
}

// Takes any value below 0x110000, surrogates included, and utf16_to_exact_utf8 relies on that:
// 0xD800 comes out as ED A0 80.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Calls visit with each code point, U+FFFD for each byte that starts no well-formed sequence.
template <typename Visit>
void for_each_code_point(std::string_view text, Visit visit) {
  uint32_t cp;
  for (size_t i = 0; i < text.size();) {
    size_t n = decode(text, i, cp);
    // Because only one byte is skipped, a truncated "\xE2\x82" yields two U+FFFD, one for each
    // byte.
    if (n == 0) {
      cp = kReplacement;
      n = 1;
    }
    visit(cp);
    i += n;
  }
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  uint32_t cp;
  for (size_t i = 0; i < text.size();) {
    size_t n = decode(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_code_point(text, [&out](uint32_t cp) { append_utf8(out, cp); });
  return out;
}

bool is_valid_utf16(std::u16string_view text) {
  uint32_t cp;
  for (size_t i = 0; i < text.size();) {
    size_t n = decode16(text, i, cp);
    // decode16 answers 1 for an unpaired surrogate, so n == 1 with a surrogate unit is exactly the
    // ill-formed case.
    if (n == 1 && (is_high_surrogate(text[i]) || is_low_surrogate(text[i]))) return false;
    i += n;
  }
  return true;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  uint32_t cp;
  for (size_t i = 0; i < text.size();) {
    i += decode16(text, i, cp);
    append_utf8(out, cp);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for_each_code_point(text, [&out](uint32_t cp) {
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 minus 0x10000 is 0xF600; its top ten bits give D83D and its low ten bits give
      // DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  });
  return out;
}

namespace {

// The surrogate that s[i..i+3) spells in the three-byte form, or 0.
char16_t encoded_surrogate(std::string_view s, size_t i) {
  if (i + 3 > s.size() || static_cast<unsigned char>(s[i]) != 0xED) return 0;
  unsigned char b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
  // Second bytes A0 to BF after ED spell exactly the surrogates D800 to DFFF. A return of 0 means
  // none, since no surrogate is 0.
  if (b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return 0;
  return static_cast<char16_t>(0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
}

}  // namespace

std::string utf16_to_exact_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  uint32_t cp;
  for (size_t i = 0; i < text.size();) {
    size_t n = decode16(text, i, cp);
    // Written bit for bit as a code point, never through the replacement.
    append_utf8(out, n == 1 && cp == kReplacement ? text[i] : cp);
    i += n;
  }
  return out;
}

std::u16string exact_utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char16_t unit = encoded_surrogate(text, i);
    // A high and a low surrogate side by side would be a second spelling of a paired character.
    bool pairs = is_high_surrogate(unit) && is_low_surrogate(encoded_surrogate(text, i + 3));
    if (unit != 0 && !pairs) {
      out.push_back(unit);
      i += 3;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && encoded_surrogate(text, end) == 0) ++end;
    // A paired spelling goes whole to utf8_to_utf16, whose decoder rejects surrogates, so its six
    // bytes come out as six U+FFFD.
    if (pairs) end = i + 6;
    out += utf8_to_utf16(text.substr(i, end - i));
    i = end;
  }
  return out;
}

namespace {

bool is_white_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_blank(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    uint32_t c = 0;
    size_t length = decode(text, i, c);
    // An ill-formed sequence makes the text not blank, while an empty text stays true.
    if (length == 0 || !is_white_space(c)) return false;
    i += length;
  }
  return true;
}

}  // namespace kelpa::platform
