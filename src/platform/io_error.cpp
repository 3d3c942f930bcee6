/*
 * Turns a shell call's HRESULT into an IoError of kind Other, with the number as its code.
 */
#include <cstdio>

#include "platform/io_error.h"

namespace kelpa::platform {

IoError hresult_error(uint32_t hresult) {
  char text[32];
  // The number is zero-padded to eight hex digits, so 0x5 reads "HRESULT 0x00000005", well within
  // 32 bytes.
  std::snprintf(text, sizeof text, "HRESULT 0x%08X", hresult);
  return IoError{hresult, IoErrorKind::Other, text};
}

}  // namespace kelpa::platform
