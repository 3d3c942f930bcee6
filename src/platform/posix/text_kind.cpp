#include "platform/text_kind.h"

#include <unicode/uchar.h>

namespace kelpa::platform {

// True for Unicode Alphabetic characters and for decimal-digit, letter-number or other-number
// ones, such as '7', 'Ⅻ' or '½'.
bool is_alphanumeric(char32_t c) {
  auto point = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(point, UCHAR_ALPHABETIC)) return true;
  int8_t type = u_charType(point);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace kelpa::platform
