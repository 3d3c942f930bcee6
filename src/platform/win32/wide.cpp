#include "platform/win32/wide.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "platform/utf8.h"

namespace kelpa::platform {
namespace {

// CreateDirectoryW refuses folders longer than MAX_PATH less room for an 8.3 file name.
constexpr size_t kShortPathLimit = MAX_PATH - 12;

// wchar_t is 16 bits on Windows, so each unit copies across unchanged.
std::u16string to_u16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

bool starts_with(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The components of `text`, with "." and empty ones dropped and ".." taking the one before it
// (never one of the first `kept`), joined by '\\' after `lead`.
std::wstring resolved(std::wstring lead, std::wstring_view text, size_t kept) {
  std::vector<std::wstring_view> parts;
  size_t start = 0;
  // i runs one past the end so the last component is taken too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_separator(text[i])) continue;
    std::wstring_view part = text.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == L".") continue;
    if (part == L"..") {
      // With kept 2, "srv\\share\\..\\x" keeps srv and share at the "..", giving
      // "\\\\?\\UNC\\srv\\share\\x".
      if (parts.size() > kept) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // Only when the text has fewer than `kept` components, such as "\\\\srv" with no share name;
  // verbatim_path then answers nothing.
  if (parts.size() < kept) return {};
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 || lead.back() != L'\\') lead += L'\\';
    lead += parts[i];
  }
  // A bare "C:\\" stays the root "\\\\?\\C:\\", not the drive-relative "\\\\?\\C:".
  if (parts.empty() && lead.back() != L'\\') lead += L'\\';
  return lead;
}

// "C:\\x/y" => "\\\\?\\C:\\x\\y", "\\\\srv\\share\\x" => "\\\\?\\UNC\\srv\\share\\x"; nothing for other texts.
std::optional<std::wstring> verbatim_path(const std::wstring& wide) {
  if (wide.size() >= 3 && wide[1] == L':' && is_separator(wide[2]) &&
      ((wide[0] >= L'A' && wide[0] <= L'Z') || (wide[0] >= L'a' && wide[0] <= L'z'))) {
    return resolved(L"\\\\?\\" + wide.substr(0, 2), std::wstring_view(wide).substr(2), 0);
  }
  // A third separator is excluded, so "\\\\\\x" is not taken as a share.
  if (wide.size() >= 3 && is_separator(wide[0]) && is_separator(wide[1]) && !is_separator(wide[2])) {
    // A share's server and name are never climbed out of.
    std::wstring unc = resolved(L"\\\\?\\UNC", std::wstring_view(wide).substr(2), 2);
    if (!unc.empty()) return unc;
  }
  return std::nullopt;
}

}  // namespace

std::wstring widen(std::string_view text) {
  std::u16string u16 = exact_utf8_to_utf16(text);
  return std::wstring(u16.begin(), u16.end());
}

std::string narrow(std::wstring_view text) { return utf16_to_utf8(to_u16(text)); }

std::string exact_name(std::wstring_view text) { return utf16_to_exact_utf8(to_u16(text)); }

bool is_valid_wide(std::wstring_view text) { return is_valid_utf16(to_u16(text)); }

std::wstring long_path(std::string_view path) {
  std::wstring wide = widen(path);
  if (starts_with(wide, L"\\\\?\\") || starts_with(wide, L"\\\\.\\")) return wide;
  if (auto verbatim = verbatim_path(wide)) return *verbatim;
  if (wide.size() < kShortPathLimit) return wide;
  DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // A second answer at least as large as `needed` means the room grew between the two calls, so
  // the text is kept as given.
  if (written == 0 || written >= needed) return wide;
  full.resize(written);
  if (starts_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (full.size() >= 2 && full[1] == L':') return L"\\\\?\\" + full;
  return wide;
}

}  // namespace kelpa::platform
