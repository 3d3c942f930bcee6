/*
 * Resolves a bare program name to a file in an absolute PATH folder. It walks the
 * semicolon-separated entries in order and returns the first folder plus name that exists as a
 * non-folder file.
 */
#include "platform/win32/win32_program_search.h"

#include <windows.h>

#include <vector>

namespace kelpa::platform {
namespace {

bool is_file(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring path_variable() {
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  // A zero size means PATH is unset, so no folder is searched.
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  // The sizing call counts the terminating NUL and the filling call does not, so the resize trims
  // it.
  value.resize(GetEnvironmentVariableW(L"PATH", value.data(), size));
  return value;
}

}  // namespace

std::optional<std::wstring> program_on_path(std::wstring_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of(L"\\/:") != std::wstring_view::npos) return std::wstring(name);
  std::wstring file(name);
  // For example, "git" becomes "git.exe", while "tool.cmd" keeps its own extension.
  if (file.find(L'.') == std::wstring::npos) file += L".exe";
  const std::wstring path = path_variable();
  // The <= lets an empty entry after a trailing ';' be read, which is then skipped as too short.
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(L';', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring folder = path.substr(start, end - start);
    start = end + 1;
    // PATH entries may be quoted, as installers sometimes write them.
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
      folder = folder.substr(1, folder.size() - 2);
    // A relative entry would name a folder below wherever the program happens to run.
    if (folder.size() < 3 || !(folder[1] == L':' || (folder[0] == L'\\' && folder[1] == L'\\'))) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    if (is_file(folder + file)) return folder + file;
  }
  return std::nullopt;
}

}  // namespace kelpa::platform
