// UTF-8 checks and the UTF-16 conversions, shared by both hosts. Windows hands out UTF-16 that may
// hold unpaired surrogates (names are arbitrary 16-bit sequences); the core only sees UTF-8.
//   utf16_to_utf8(u"a\xD800") => "a\xEF\xBF\xBD"
//   utf8_to_utf16("\xC3\xA5") => u"\u00E5"
#pragma once

#include <string>
#include <string_view>

namespace kelpa::platform {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
// Every ill-formed sequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view text);

// Empty, or only characters of Unicode's White_Space property. `text` is valid UTF-8.
//   is_blank(" \t\u3000") => true
bool is_blank(std::string_view text);

// Well-formed UTF-16: every surrogate in a high-low pair.
bool is_valid_utf16(std::u16string_view text);
// Every unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// Every ill-formed UTF-8 sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view text);

// The exact forms for file names, which Windows lets hold unpaired surrogates: such a surrogate
// becomes the three bytes that would encode it, ill-formed UTF-8 that no other name shares, and
// comes back as itself. A name with one is never valid UTF-8, so the core tells it from its twin
// spelled with U+FFFD.
//   utf16_to_exact_utf8(u"a\xD800")     => "a\xED\xA0\x80"
//   exact_utf8_to_utf16("a\xED\xA0\x80") => u"a\xD800"
//   exact_utf8_to_utf16("\xED\xA0\x80\xED\xB0\x80") => u"\uFFFD" x 6  (a pair is never spelled so)
std::string utf16_to_exact_utf8(std::u16string_view text);
std::u16string exact_utf8_to_utf16(std::string_view text);

}  // namespace kelpa::platform
