#include "platform/text_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace kelpa::platform {

// Lowers with ICU's root locale, so no language's special rules apply, and full case mapping can
// change the text's length.
std::string lower_with_host_tables(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace kelpa::platform
