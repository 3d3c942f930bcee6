/*
 * Turns starting at sign-in on and off through a value named by value_name_ under the current
 * user's Run key. enable writes the quoted executable path followed by --hidden, and disable
 * deletes the value. is_enabled only checks that a string value of that name exists, not what it
 * holds.
 */
#include <windows.h>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"
#include "platform/win32/win32_services.h"

namespace kelpa::platform {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

IoError status_error(LSTATUS code) { return io_error_from_code(static_cast<unsigned long>(code)); }

}  // namespace

std::string Win32LoginItem::own_executable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // GetModuleFileNameW returns the buffer size when it truncates, so only a shorter length is a
    // whole path; for example, 260 from a 260-character buffer doubles it to 520 and tries again.
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A failed call falls back to the bare program name instead of an error.
    if (length == 0) return "kelpa.exe";
    if (length < path.size()) {
      path.resize(length);
      return narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

// No value, or no Run key at all, is off.
Expected<bool, IoError> Win32LoginItem::is_enabled() const {
  DWORD types = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, kRunKey, widen(value_name_).c_str(), types, nullptr, nullptr,
                                nullptr);
  if (status == ERROR_SUCCESS) return true;
  if (status == ERROR_FILE_NOT_FOUND) return false;
  return status_error(status);
}

std::optional<IoError> Win32LoginItem::enable() {
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status_error(status);
  // The quotes keep a path with spaces as one argument when the command is run at sign-in.
  std::wstring command = L"\"" + widen(executable_) + L"\" --hidden";
  status = RegSetValueExW(key, widen(value_name_).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return status_error(status);
  return std::nullopt;
}

// Already off (no value, or no Run key at all) is success.
std::optional<IoError> Win32LoginItem::disable() {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS) return status_error(status);
  status = RegDeleteValueW(key, widen(value_name_).c_str());
  RegCloseKey(key);
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  return status_error(status);
}

}  // namespace kelpa::platform
