#include "platform/win32/wide.h"

#include <windows.h>

#include "platform/utf8.h"

namespace kelpa::platform {
namespace {

// CreateDirectoryW refuses folders longer than MAX_PATH less room for an 8.3 file name.
constexpr size_t kShortPathLimit = MAX_PATH - 12;

std::u16string to_u16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

bool starts_with(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::wstring widen(std::string_view text) {
  std::u16string u16 = utf8_to_utf16(text);
  return std::wstring(u16.begin(), u16.end());
}

std::string narrow(std::wstring_view text) { return utf16_to_utf8(to_u16(text)); }

bool is_valid_wide(std::wstring_view text) { return is_valid_utf16(to_u16(text)); }

std::wstring long_path(std::string_view path) {
  std::wstring wide = widen(path);
  if (wide.size() < kShortPathLimit || starts_with(wide, L"\\\\?\\") || starts_with(wide, L"\\\\.\\")) return wide;
  DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return wide;
  full.resize(written);
  if (starts_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 2 && full[1] == L':') return L"\\\\?\\" + full;
  return wide;
}

}  // namespace kelpa::platform
