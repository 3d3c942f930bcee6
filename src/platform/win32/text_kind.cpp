#include "platform/text_kind.h"

#include <windows.h>

namespace kelpa::platform {

// The OS classifies single UTF-16 units, so a character beyond the first plane is never counted.
bool is_alphanumeric(char32_t c) {
  if (c > 0xFFFF) return false;
  wchar_t unit = static_cast<wchar_t>(c);
  WORD type = 0;
  if (!GetStringTypeW(CT_CTYPE1, &unit, 1, &type)) return false;
  return type & (C1_ALPHA | C1_DIGIT);
}

}  // namespace kelpa::platform
