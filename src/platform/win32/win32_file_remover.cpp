#include <windows.h>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"
#include "base/win_path.h"

namespace kelpa::platform {
namespace {

std::optional<IoError> last_error() { return io_error_from_code(GetLastError()); }

bool is_link(DWORD attributes) { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }
bool is_real_folder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link(attributes); }

// A link to a folder is itself a folder entry; everything else that is not a real folder is a file.
std::optional<IoError> remove_one(const std::wstring& path, DWORD attributes) {
  BOOL ok = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  return ok ? std::nullopt : last_error();
}

std::optional<IoError> remove_tree_at(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return last_error();
  std::optional<IoError> failure;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring child = folder + L"\\" + name;
    failure = is_real_folder(data.dwFileAttributes) ? remove_tree_at(child) : remove_one(child, data.dwFileAttributes);
  } while (!failure && FindNextFileW(find, &data));
  FindClose(find);
  if (failure) return failure;
  return RemoveDirectoryW(folder.c_str()) ? std::nullopt : last_error();
}

// A drive root, a share alone or a text that climbs with ".." is never one entry to remove.
bool names_one_entry(std::string_view path) {
  if (!win_path::file_name(path)) return false;
  for (const auto& component : win_path::components(path)) {
    if (component.kind == win_path::ComponentKind::ParentDir) return false;
  }
  return true;
}

}  // namespace

IoError io_error_from_code(unsigned long code) {
  IoError error;
  error.code = static_cast<uint32_t>(code);
  error.kind = (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) ? IoErrorKind::NotFound
               : code == ERROR_ACCESS_DENIED                                  ? IoErrorKind::PermissionDenied
                                                                              : IoErrorKind::Other;
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length ? std::wstring(text, length) : L"";
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  error.description = narrow(message) + " (os error " + std::to_string(code) + ")";
  return error;
}

// The kind is read again right here, after the cleaner's own checks, so a folder that took a
// file's place is refused rather than removed as one entry.
std::optional<IoError> Win32FileRemover::remove_entry(std::string_view path) {
  if (!names_one_entry(path)) return io_error_from_code(ERROR_FILE_NOT_FOUND);
  std::wstring wide = long_path(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  if (is_real_folder(attributes)) return io_error_from_code(ERROR_DIRECTORY);
  return remove_one(wide, attributes);
}

std::optional<IoError> Win32FileRemover::remove_tree(std::string_view path) {
  if (!names_one_entry(path)) return io_error_from_code(ERROR_FILE_NOT_FOUND);
  std::wstring wide = long_path(path);
  while (!wide.empty() && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  if (!is_real_folder(attributes)) return remove_one(wide, attributes);
  return remove_tree_at(wide);
}

}  // namespace kelpa::platform
