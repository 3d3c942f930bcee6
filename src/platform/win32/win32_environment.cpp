#include <windows.h>

#include "platform/win32/wide.h"
#include "platform/win32/win32_platform.h"

namespace kelpa::platform {

std::optional<std::string> Win32Environment::var(std::string_view name) const {
  std::wstring wide_name = widen(name);
  std::wstring value;
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size() + 1));
    if (n == 0) {
      if (GetLastError() != ERROR_SUCCESS) return std::nullopt;
      value.clear();
      break;
    }
    // A value that fits comes back as its length; otherwise n is the room it needs, null included.
    if (n <= value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);
  }
  if (!is_valid_wide(value)) return std::nullopt;
  return narrow(value);
}

}  // namespace kelpa::platform
