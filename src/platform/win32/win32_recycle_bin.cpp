#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"

namespace kelpa::platform {
namespace {

std::string hex_code(unsigned long code) {
  char text[32];
  std::snprintf(text, sizeof text, "error 0x%lX", code);
  return text;
}

// The shell deletes for good, without asking, what it cannot recycle: only fixed drives keep a
// Recycle Bin, so anything else is refused before the shell is asked.
bool has_recycle_bin(const std::wstring& full_path) {
  wchar_t volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(full_path.c_str(), volume, MAX_PATH + 1)) return false;
  return GetDriveTypeW(volume) == DRIVE_FIXED;
}

}  // namespace

std::optional<std::string> Win32RecycleBin::move_to(std::string_view path) {
  std::wstring wide = widen(path);
  DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return io_error_from_code(GetLastError()).description;
  std::vector<wchar_t> full(needed + 2, L'\0');
  DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return io_error_from_code(GetLastError()).description;
  std::wstring full_path(full.data(), written);
  if (GetFileAttributesW(full_path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return io_error_from_code(GetLastError()).description;
  }
  if (!has_recycle_bin(full_path)) return std::string("this drive has no Recycle Bin");

  // pFrom is a list ending in an empty name, hence the second terminator already in `full`.
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = full.data();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  int result = SHFileOperationW(&op);
  if (result != 0) return hex_code(static_cast<unsigned long>(result));
  if (op.fAnyOperationsAborted) return std::string("the move was cancelled");
  return std::nullopt;
}

RecycleBinInfo Win32RecycleBin::query() {
  SHQUERYRBINFO info{};
  info.cbSize = sizeof info;
  HRESULT hr = SHQueryRecycleBinW(nullptr, &info);
  RecycleBinInfo out;
  out.hresult = static_cast<uint32_t>(hr);
  if (SUCCEEDED(hr)) {
    out.size = info.i64Size > 0 ? static_cast<uint64_t>(info.i64Size) : 0;
    out.items = info.i64NumItems > 0 ? static_cast<uint64_t>(info.i64NumItems) : 0;
  }
  return out;
}

uint32_t Win32RecycleBin::empty() {
  return static_cast<uint32_t>(
      SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND));
}

}  // namespace kelpa::platform
